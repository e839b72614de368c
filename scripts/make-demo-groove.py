#!/usr/bin/env python3
"""Writes data/midi/demo-groove.mid: a short taiko groove on the kit's factory notes.

Format 1, 480 ticks per quarter note: a tempo track (112 bpm, easing to 84 bpm in the last bar
so the tempo map matters) and a drum track on MIDI channel 10. Run it again after changing the
pattern; the file is committed so the build needs no Python.
"""
import struct
import sys
from pathlib import Path

PPQ = 480
BAR = 4 * PPQ
ODAIKO, NAGADO, OKEDO, SHIME, KACHI, ENSEMBLE, IMPACT, SWELL = 36, 38, 40, 41, 43, 45, 47, 48
CHANNEL = 9  # MIDI channel 10
HEADROOM = 0.7


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track_chunk(events):
    """events: (tick, bytes) pairs in any order; meta end-of-track is appended."""
    data = b""
    now = 0
    for tick, payload in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        data += variable_length(tick - now) + payload
        now = tick
    data += variable_length(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def tempo(tick, bpm):
    micros = round(60_000_000 / bpm)
    return (tick, b"\xff\x51\x03" + micros.to_bytes(3, "big"))


def hit(events, tick, note, velocity, length=PPQ // 4):
    # Played a little softer than written, so stacked hits stay clear of the output clipper.
    velocity = max(1, round(velocity * HEADROOM))
    events.append((tick, bytes([0x90 | CHANNEL, note, velocity])))
    events.append((tick + length, bytes([0x80 | CHANNEL, note, 0])))


def groove():
    drums = []
    eighth, sixteenth = PPQ // 2, PPQ // 4
    for bar in range(8):
        start = bar * BAR
        # The big drum speaks on one and three; in the second half it answers itself.
        hit(drums, start, ODAIKO, 120)
        hit(drums, start + 2 * PPQ, ODAIKO, 100)
        if bar >= 4:
            hit(drums, start + 3 * PPQ + eighth, ODAIKO, 90)
        # Shime keeps the eighths, with a lift on the off-beats.
        for step in range(8):
            hit(drums, start + step * eighth, SHIME, 96 if step % 2 == 0 else 70)
        # Kachi clicks on the "and" of two and four.
        hit(drums, start + PPQ + eighth, KACHI, 84)
        hit(drums, start + 3 * PPQ + eighth, KACHI, 84)
        if bar >= 2:
            # Nagado: don-don ka-ra, and a run of pitched strokes down the keys in bar 4.
            hit(drums, start + PPQ, NAGADO, 110)
            hit(drums, start + PPQ + sixteenth, NAGADO, 80)
            hit(drums, start + 3 * PPQ, OKEDO, 100)
        if bar == 3:
            for i, note in enumerate((72, 70, 67, 65)):
                hit(drums, start + 2 * PPQ + i * sixteenth, note, 100)
        if bar in (4, 6):
            hit(drums, start, ENSEMBLE, 110)
    # The swell rises through the seventh bar and lands on the last downbeat with the impact.
    hit(drums, 6 * BAR, SWELL, 110, BAR)
    end = 8 * BAR
    for note, velocity in ((IMPACT, 96), (ODAIKO, 80), (ENSEMBLE, 76)):
        hit(drums, end, note, velocity, PPQ)
    return drums


def main():
    tempo_track = [
        (0, b"\xff\x03\x0bDemo groove"),
        (0, b"\xff\x58\x04\x04\x02\x18\x08"),
        tempo(0, 112),
        tempo(7 * BAR, 104),
        tempo(7 * BAR + PPQ, 96),
        tempo(7 * BAR + 2 * PPQ, 90),
        tempo(7 * BAR + 3 * PPQ, 84),
    ]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, PPQ)
    data = header + track_chunk(tempo_track) + track_chunk(groove())
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "data/midi/demo-groove.mid"
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)


if __name__ == "__main__":
    main()
