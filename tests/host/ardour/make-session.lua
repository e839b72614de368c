-- Run by ardour7-lua: makes a session at 48 kHz with one MIDI track playing the instrument (its
-- VST3 or its LV2), fed by the test pattern, and saves it.
--   make-session.lua SESSION_DIR SESSION_NAME VST3|LV2
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend: hide-dummy-backend must be 0 in Ardour's config")
assert (AudioEngine:start (false) == 0, "the dummy backend did not start")

local dir, name, format = arg[1], arg[2], arg[3]
local s = create_session (dir, name, 48000)
assert (s, "could not create the session")

local kind = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local instrument = ARDOUR.LuaAPI.new_plugin_info ("Vellmark Sorrelin", kind)
assert (not instrument:isnil (), "Ardour found no " .. format .. " of the instrument")
local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, instrument, nil, nil, 1, "Taiko",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local pattern = ARDOUR.LuaAPI.new_luaproc (s, "Sorrelin Test Pattern")
assert (not pattern:isnil (), "no test pattern script")
assert (track:add_processor_by_index (pattern, 0, nil, true) == 0)

s:save_state ("", false, false, false, false, false)
print ("session made: " .. track:name () .. ": " .. track:nth_plugin (0):name () .. " -> " ..
	track:nth_plugin (1):name ())
close_session ()
