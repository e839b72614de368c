"""Compares two 32-bit float WAV bounces sample for sample and says how far apart they are.
Exits 0 when they are identical (and not silent)."""
import struct, sys, math
def read(path):
    data = open(path, 'rb').read()
    # walk RIFF chunks to the data chunk
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos+4], struct.unpack('<I', data[pos+4:pos+8])[0]
        if cid == b'fmt ': fmt = struct.unpack('<HHIIHH', data[pos+8:pos+24])
        if cid == b'data': body = data[pos+8:pos+8+size]
        pos += 8 + size + (size & 1)
    assert fmt and body is not None and fmt[0] == 3 and fmt[5] == 32, 'need 32-bit float wav'
    return fmt[1], fmt[2], struct.unpack('<%df' % (len(body) // 4), body)
ca, ra, a = read(sys.argv[1]); cb, rb, b = read(sys.argv[2])
n = min(len(a), len(b))
peak = max(abs(x) for x in a[:n])
diff = [abs(x - y) for x, y in zip(a[:n], b[:n])]
worst = max(diff)
first = next((i // ca for i, d in enumerate(diff) if d > 0), None)
db = lambda v: 20 * math.log10(v) if v > 0 else float('-inf')
print('%s vs %s: %d frames each, %d ch, peak %.3f (%.1f dBFS); largest difference %.3g (%s dB below the peak)%s'
      % (sys.argv[1], sys.argv[2], n // ca, ca, peak, db(peak), worst,
         'inf' if worst == 0 else '%.1f' % (db(peak) - db(worst)),
         '' if first is None else ', first differing sample %d (%.3f s)' % (first, first / ra)))
sys.exit(0 if worst == 0 and len(a) == len(b) and peak > 0.01 else 1)
