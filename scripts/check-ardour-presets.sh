#!/usr/bin/env bash
# Shows what Debian's Ardour 7 makes of the built plug-ins' presets, headless on its dummy
# backend: for the VST3 and the LV2 build, the presets it lists for an instance, and what
# loading "Roll Builder" does to the instance's Roll parameters; and the steps it takes from the
# VST3 build for a few stepped controls. Too slow and too big an install
# for CI; run it by hand after a build. Installs Debian's ardour when it is missing.
# Usage: scripts/check-ardour-presets.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
vst3="$build/Sorrelin_artefacts/Release/VST3/Vellmark Sorrelin.vst3"
lv2="$build/Sorrelin_artefacts/Release/LV2/Vellmark Sorrelin.lv2"
[ -d "$vst3" ] && [ -d "$lv2" ] || { echo "build the plug-ins first (scripts/build-release.sh)" >&2; exit 2; }

if ! command -v ardour7-lua >/dev/null; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends ardour
fi

# A home of its own: Ardour's configuration (with the dummy backend shown), its plug-in cache
# and the plug-in's preset folder never touch the user's.
work="$(mktemp -d /tmp/sorrelin-ardour-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$XDG_CONFIG_HOME/ardour7"
ln -s "$(cd "$vst3" && pwd)" "$HOME/.vst3/"
ln -s "$(cd "$lv2" && pwd)" "$HOME/.lv2/"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML
# Ardour finds VST3 plug-ins only through its scanner's cache.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Vellmark Sorrelin.vst3"

cat >"$work/presets.lua" <<'LUA'
AudioEngine:set_backend("None (Dummy)", "", "")
create_session(os.getenv("SESSION_DIR"), "presets", 48000)
local names = {"Init", "Sorrelin Default", "Trailer Taiko", "Crushed War Drums", "Intimate Taiko",
               "Epic Ensemble", "Dark Impacts", "Gated Hits", "Roll Builder"}
local function value(insert, plug, label)
  for i = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(i) and plug:parameter_is_input(i) and plug:parameter_label(i) == label then
      return string.format("%.3f", ARDOUR.LuaAPI.get_plugin_insert_param(insert, i))
    end
  end
  return "(not a plain control)"
end
local formats = {[ARDOUR.PluginType.VST3] = "VST3", [ARDOUR.PluginType.LV2] = "LV2"}
for pi in ARDOUR.LuaAPI.list_plugins():iter() do
  if pi.name == "Vellmark Sorrelin" and formats[pi.type] then
    local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
      ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, pi, nil, nil, 1, formats[pi.type],
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    local insert = tracks:front():nth_plugin(0):to_insert()
    local plug = insert:plugin(0)
    local listed = 0
    for _, name in ipairs(names) do
      if plug:preset_by_label(name) then listed = listed + 1 else print(formats[pi.type], "lacks preset", name) end
    end
    print(formats[pi.type], "presets listed", listed)
    for i = 0, plug:parameter_count() - 1 do
      local label = plug:parameter_label(i)
      if pi.type == ARDOUR.PluginType.VST3 and (label == "O-daiko Tune" or label == "O-daiko Players" or label == "Reverb Size" or label == "Nagado Pan") then
        local _, described = plug:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
        print("VST3 steps", label, described[2].rangesteps)
      end
    end
    ARDOUR.LuaAPI.usleep(500000)
    print(formats[pi.type], "before", "Kachi Roll", value(insert, plug, "Kachi Roll"), "Nagado Roll", value(insert, plug, "Nagado Roll"))
    print(formats[pi.type], "loads Roll Builder", tostring(plug:load_preset(plug:preset_by_label("Roll Builder"))))
    ARDOUR.LuaAPI.usleep(1000000) -- the values come back with the next processed blocks
    print(formats[pi.type], "after", "Kachi Roll", value(insert, plug, "Kachi Roll"), "Nagado Roll", value(insert, plug, "Nagado Roll"))
  end
end
-- Ardour 7 shows no LV2 parameter value (it never reads what the plug-in reports), so the LV2
-- instance's load shows in the state Ardour saves for it: the plug-in's own block, in JUCE's
-- base64 (the length, a dot, then six bits a character, lowest first).
Session:save_state("", false, false, false, false, false)
local function juceBase64(text)
  local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
  local body = text:match("^%d+%.(.*)$") or ""
  local bytes, held, bits = {}, 0, 0
  for c in body:gmatch(".") do
    held = held | ((alphabet:find(c, 1, true) - 1) << bits)
    bits = bits + 6
    if bits >= 8 then bytes[#bytes + 1] = string.char(held & 255); held = held >> 8; bits = bits - 8 end
  end
  return bytes
end
local found = false
for line in io.popen("cat " .. os.getenv("SESSION_DIR") .. "/plugins/*/state*/state.ttl 2>/dev/null"):lines() do
  local encoded = line:match('StateString>%s+"([^"]+)"')
  if encoded then
    local xml = table.concat(juceBase64(encoded), "", 9) -- past the 8-byte header
    print("LV2 saved presetName", xml:match('presetName="([^"]*)"') or "(none)")
    print("LV2 saved kachiRoll", xml:match('id="kachiRoll" value="([^"]*)"') or "(none)")
    found = true
  end
end
if not found then print("LV2 saved no state") end
close_session()
LUA
SESSION_DIR="$work/session" ardour7-lua "$work/presets.lua" 2>&1 | tee "$work/out.txt" | grep -E "^(VST3|LV2) "

failures=0
for format in VST3 LV2; do
    grep -qx "$format presets listed 9" "$work/out.txt" || { echo "FAIL: Ardour lists fewer than 9 $format presets"; failures=$((failures + 1)); }
    grep -qx "$format loads Roll Builder true" "$work/out.txt" || { echo "FAIL: Ardour could not load $format Roll Builder"; failures=$((failures + 1)); }
done
# Ardour 7 shows the VST3 parameters normalised: Roll 1/16 is 2 of 4, Build 4 of 4.
grep -qE "^VST3 after\s+Kachi Roll\s+0.500\s+Nagado Roll\s+1.000$" "$work/out.txt" \
    || { echo "FAIL: loading Roll Builder did not set the VST3 Rolls"; failures=$((failures + 1)); }
grep -qE "^LV2 saved presetName\s+Factory/Roll Builder$" "$work/out.txt" &&
    grep -qE "^LV2 saved kachiRoll\s+2(\.0)?$" "$work/out.txt" \
    || { echo "FAIL: the LV2 instance did not load Roll Builder"; failures=$((failures + 1)); }
# A control's values counted (Ardour's "range steps"): 5 steps of Players are 6 values; the
# skewed Tune is continuous (0).
for steps in "O-daiko Players\s+6" "Reverb Size\s+101" "Nagado Pan\s+201" "O-daiko Tune\s+0"; do
    grep -qE "^VST3 steps\s+$steps$" "$work/out.txt" || { echo "FAIL: Ardour's steps are not $steps"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo "PASS" || exit 1
