#!/usr/bin/env python3
"""The game's sound mix, measured: each clip's integrated loudness (ITU-R BS.1770, K-weighted and
gated) plus its volume in the data, and for a positional sound the engine's own distance fall-off
at 10 units. Rewrites the mix table in docs/sounds.md, or with --check only says whether the mix
keeps its bounds (her shot, the turret hum and the voices within 4 dB of each other, the loud hit
on her at least 6 dB under every voice).
  tools/sound-mix.py [--check] [--root FOLDER]
Needs sox to decode the clips."""

import argparse
import json
import math
import re
import subprocess
import sys
from array import array
from pathlib import Path

# The engine's fall-off (platform/audio/AudioSystem.cpp): gain = volume x ((1 - b) + b x att),
# att = 1 / distance clamped to [1, 500], volume clamped to [0, 16] (kMaxVoiceGain).
MIN_DISTANCE, MAX_DISTANCE = 1.0, 500.0
MAX_VOLUME = 16.0
# A hit on her plays its flash's clip the loud way (ProjectileMove::HitExplode): heard the same
# everywhere at volume 0.5, whatever the template says.
LOUD_HIT_VOLUME, LOUD_HIT_BLEND = 0.5, 0.0
LISTENING_DISTANCE = 10.0
BAND_DB = 4.0        # her shot, the hum and the voices: highest minus lowest at most this
HIT_UNDER_DB = 6.0   # the loud hit on her: at least this far under the quietest voice


def attenuation(distance):
    return MIN_DISTANCE / min(max(distance, MIN_DISTANCE), MAX_DISTANCE)


def gain(volume, blend, distance=LISTENING_DISTANCE):
    volume = min(max(volume, 0.0), MAX_VOLUME)
    blend = min(max(blend, 0.0), 1.0)
    return volume * ((1.0 - blend) + blend * attenuation(distance))


def k_weighting(rate):
    """The two biquads of the K filter (a high shelf, then a high pass) for any sample rate,
    from their analogue prototypes; at 48 kHz they give the standard's own coefficients."""
    f0, g, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10.0 ** (g / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    highpass = (1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    return shelf, highpass


def biquad(x, c):
    b0, b1, b2, a1, a2 = c
    y = array("d", bytes(8 * len(x)))
    x1 = x2 = y1 = y2 = 0.0
    for i, v in enumerate(x):
        out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, out
        y[i] = out
    return y


def integrated_loudness(channels, rate):
    """LUFS over 400 ms blocks stepped by 100 ms, with the absolute (-70) and relative (-10)
    gates. A clip shorter than one block is measured as one block of its own length."""
    shelf, highpass = k_weighting(rate)
    squares = []
    for x in channels:
        y = biquad(biquad(x, shelf), highpass)
        s = array("d", bytes(8 * (len(y) + 1)))
        total = 0.0
        for i, v in enumerate(y):
            total += v * v
            s[i + 1] = total
        squares.append(s)
    n = len(channels[0])
    block, step = int(round(0.4 * rate)), int(round(0.1 * rate))
    starts = range(0, n - block + 1, step) if n >= block else [0]
    size = min(block, n)
    powers = [sum((s[i + size] - s[i]) / size for s in squares) for i in starts]

    def lufs(p):
        return -0.691 + 10.0 * math.log10(p) if p > 0 else -math.inf

    gated = [p for p in powers if lufs(p) > -70.0]
    if not gated:
        return -math.inf
    relative = lufs(sum(gated) / len(gated)) - 10.0
    gated = [p for p in gated if lufs(p) > relative]
    return lufs(sum(gated) / len(gated))


def decode(path):
    rate = int(subprocess.run(["soxi", "-r", str(path)], check=True, capture_output=True,
                              text=True).stdout)
    count = int(subprocess.run(["soxi", "-c", str(path)], check=True, capture_output=True,
                               text=True).stdout)
    raw = subprocess.run(["sox", str(path), "-t", "raw", "-e", "signed-integer", "-b", "16",
                          "-L", "-"], check=True, capture_output=True).stdout
    pcm = array("h")
    pcm.frombytes(raw[:len(raw) // 2 * 2])
    if sys.byteorder != "little":
        pcm.byteswap()
    return [array("d", (v / 32768.0 for v in pcm[c::count])) for c in range(count)], rate


def source_of(template):
    for c in template["components"]:
        if c.get("type") == "AudioSource":
            return c
    raise SystemExit(f"sound-mix: template {template['name']} has no sound")


def load_mix(root):
    """Every registry entry and the effects' sounds that the checks name, as rows of
    (name, clip, volume, spatial blend, role)."""
    templates = {p.stem: json.loads(p.read_text()) for p in (root / "assets/templates").glob("*.json")}
    registries = {}
    for scene in sorted((root / "assets/scenes").glob("*.json")):
        for obj in json.loads(scene.read_text()).get("objects", []):
            for c in obj.get("components", []):
                if c.get("type") == "AudioManager":
                    registries[scene.stem] = c["sounds"]
    if not registries:
        raise SystemExit("sound-mix: no scene has a sound registry")
    first = next(iter(registries.values()))
    for scene, sounds in registries.items():
        if sounds != first:
            raise SystemExit(f"sound-mix: the registry of {scene} differs from the others; "
                             "whichever scene comes first brings the one that plays")
    rows = []
    for s in first:
        # Only an effect may lift its clip above 1; the registry's volumes are 0 to 1.
        if not 0.0 <= float(s["volume"]) <= 1.0:
            raise SystemExit(f"sound-mix: the registry's {s['name']} has volume {s['volume']}, "
                             "outside 0 to 1")
        role = "voice" if re.search(r"Voice\d?$", s["name"]) else ""
        rows.append((s["name"], s["clip"], float(s["volume"]), 0.0, role))

    def effect(label, name, role, loud=False):
        src = source_of(templates[name])
        volume, blend = float(src.get("volume", 1.0)), float(src.get("spatialBlend", 0.0))
        if loud:
            volume, blend = LOUD_HIT_VOLUME, LOUD_HIT_BLEND
        rows.append((label, src["clip"], volume, blend, role))

    def move_of(template):
        return next(c for c in templates[template]["components"] if c.get("type") == "ProjectileMove")

    effect("her shot (PlayerBullet's muzzleFlash)", move_of("PlayerBullet")["muzzleFlash"], "shot")
    effect("a turret's hum (Turret)", "Turret", "hum")
    effect("a hit on her (EnemyBullet's hitFlash, loud)", move_of("EnemyBullet")["hitFlash"], "hit",
           loud=True)
    effect("a turret's miss (EnemyBullet's hitFlash)", move_of("EnemyBullet")["hitFlash"], "")
    effect("her hit on a turret (PlayerBullet's hitFlash)", move_of("PlayerBullet")["hitFlash"], "")
    effect("a turret's shot (EnemyBullet's muzzleFlash)", move_of("EnemyBullet")["muzzleFlash"], "")
    effect("a turret destroyed (DestroyTurret)", "DestroyTurret", "")
    effect("an armour plate off (DestroyArmor)", "DestroyArmor", "")
    return rows


def measure(root, rows):
    loudness = {}
    out = []
    for name, clip, volume, blend, role in rows:
        if clip not in loudness:
            channels, rate = decode(root / "assets/sounds" / f"{clip}.ogg")
            loudness[clip] = integrated_loudness(channels, rate)
        g = gain(volume, blend)
        level = loudness[clip] + (20.0 * math.log10(g) if g > 0 else -math.inf)
        out.append((name, clip, volume, blend, role, loudness[clip], level))
    return out


def problems(levels):
    band = [r for r in levels if r[4] in ("voice", "shot", "hum")]
    voices = [r for r in levels if r[4] == "voice"]
    hits = [r for r in levels if r[4] == "hit"]
    found = []
    if not voices or not any(r[4] == "shot" for r in band) or not any(r[4] == "hum" for r in band):
        return ["the voices, her shot or the hum are missing"]
    loud, quiet = max(band, key=lambda r: r[6]), min(band, key=lambda r: r[6])
    if loud[6] - quiet[6] > BAND_DB:
        found.append(f"{loud[0]} ({loud[6]:.1f}) and {quiet[0]} ({quiet[6]:.1f}) are "
                     f"{loud[6] - quiet[6]:.1f} dB apart, more than {BAND_DB:g}")
    quietest = min(voices, key=lambda r: r[6])
    for h in hits:
        if h[6] > quietest[6] - HIT_UNDER_DB:
            found.append(f"{h[0]} ({h[6]:.1f}) is only {quietest[6] - h[6]:.1f} dB under "
                         f"{quietest[0]} ({quietest[6]:.1f}), not {HIT_UNDER_DB:g}")
    return found


def table(levels):
    lines = ["| Sound | Clip | Loudness (LUFS) | Volume | Positional | Level (dB) | Checked as |",
             "|---|---|---|---|---|---|---|"]
    roles = {"voice": "voice", "shot": "her shot", "hum": "turret hum", "hit": "hit on her"}
    for name, clip, volume, blend, role, clip_lufs, level in levels:
        lines.append(f"| {name} | {clip} | {clip_lufs:.1f} | {volume:g} | "
                     f"{'yes' if blend > 0 else 'no'} | {level:.1f} | {roles.get(role, '')} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="only check the bounds")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    args = parser.parse_args()
    levels = measure(args.root, load_mix(args.root))
    for name, clip, volume, blend, role, clip_lufs, level in levels:
        print(f"{name:48} {clip:22} {clip_lufs:7.1f} LUFS x {volume:<5g} -> {level:7.1f} dB {role}")
    found = problems(levels)
    for p in found:
        print("sound-mix: " + p, file=sys.stderr)
    if not args.check:
        doc = args.root / "docs/sounds.md"
        text = doc.read_text()
        begin, end = "<!-- mix table -->\n", "<!-- end of mix table -->"
        if begin not in text or end not in text:
            raise SystemExit("sound-mix: docs/sounds.md has no mix table markers")
        head, rest = text.split(begin, 1)
        doc.write_text(head + begin + table(levels) + end + rest.split(end, 1)[1])
    if found:
        return 1
    print("sound-mix: the mix keeps its bounds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
