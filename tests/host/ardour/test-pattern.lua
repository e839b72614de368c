ardour {
	["type"]    = "dsp",
	name        = "Sorrelin Test Pattern",
	category    = "Utility",
	license     = "GPLv3",
	author      = "Pelloran",
	description = [[A hit every 125 ms of song time from 0.5 s on, going round the kit, at the transport's position: the same notes on every pass]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

local notes = { 36, 38, 40, 41, 43, 45, 47, 48 }
local spacing = 6000
-- The first hit half a second in: Ardour reports the start position more than once while it
-- fills its latency before a bounce, and a pattern read from the position would play it twice.
local first = 24000

function dsp_run (_, _, n_samples)
	local cnt = 1
	if not Session:transport_rolling () then return end
	local pos = Session:transport_sample ()
	for i = 0, n_samples - 1 do
		local t = pos + i
		local note = notes[math.floor (t / spacing) % 8 + 1]
		if t < first then
			-- nothing yet
		elseif t % spacing == 0 then
			midiout[cnt] = { time = i + 1, data = { 0x90, note, 100 } }
			cnt = cnt + 1
		elseif t % spacing == spacing / 2 then
			midiout[cnt] = { time = i + 1, data = { 0x80, note, 0 } }
			cnt = cnt + 1
		end
	end
end
