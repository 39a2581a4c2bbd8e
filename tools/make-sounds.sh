#!/usr/bin/env bash
# Regenerates every clip in assets/sounds/ from Debian's tools alone, and rewrites the clip table
# in docs/sounds.md with each clip's measured length, peak, RMS and size.
#   tools/make-sounds.sh        (as root it installs what is missing; otherwise it names it)
# Needs: espeak-ng (voices), sox with libsox-fmt-all (shaping, effects, levels), vorbis-tools
# (oggenc), abcmidi and fluidsynth with fluid-soundfont-gm (the two themes). The tests need none
# of these: they only read the committed clips.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/tools/sounds"
out="$root/assets/sounds"
doc="$root/docs/sounds.md"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
packages=(espeak-ng sox libsox-fmt-all vorbis-tools abcmidi fluidsynth fluid-soundfont-gm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "make-sounds: needs the Debian packages: ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Noise is seeded the same on every run (-R), so regenerating gives the same clips.
export SOX_OPTS="-R"
# Shaping steps run with -G (sox guards its own headroom), so no stage clips on the way to the
# final level.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Everything but the themes is speech or short noise: 22.05 kHz (espeak-ng's own rate) loses
# nothing audible there and halves the decoded size.
fx_rate=22050
music_rate=44100
# Levels in dBFS. Voices sit on one loudness above everything; themes sit well under them, even at
# full volume (the pause menu sets the play theme to 0.7, which must stay a step down).
voice_rms=-15
menu_rms=-21
music_rms=-23
# Vorbis can overshoot the source's peaks a little, so aim lower and check the decoded file.
peak_cap=-1.6

declare -A what
order=()

measure() {  # measure FILE KEY: one figure from sox's stats (mono clips)
    sox "$1" -n stats 2>&1 | awk -v k="$2" 'index($0, k) == 1 { print $NF }'
}

# level IN OUT TARGET_RMS: gain to the target loudness, but never past the peak cap.
level() {
    local rms pk gain
    rms="$(measure "$1" 'RMS lev dB')"
    pk="$(measure "$1" 'Pk lev dB')"
    gain="$(awk -v t="$3" -v r="$rms" -v p="$pk" -v c="$peak_cap" \
        'BEGIN { g = t - r; if (p + g > c) g = c - p; printf "%.2f", g }')"
    sox "$1" -b 16 "$2" gain "$gain"
}

# encode NAME WAV QUALITY DESCRIPTION: Ogg Vorbis, then re-encode quieter while the decoded
# peak is above -1 dBFS.
encode() {
    local name="$1" wav="$2" q="$3" pk over
    what[$name]="$4"
    order+=("$name")
    for _ in 1 2 3 4; do
        # A serial number of its own per clip, fixed, so the files come out byte for byte alike.
        oggenc -Q -q "$q" -s "$(printf %s "$name" | cksum | cut -d' ' -f1)" -o "$out/$name.ogg" "$wav"
        sox "$out/$name.ogg" -b 16 "$work/check.wav"
        pk="$(measure "$work/check.wav" 'Pk lev dB')"
        over="$(awk -v p="$pk" 'BEGIN { print (p > -1.0) ? p + 1.2 : 0 }')"
        [ "$over" = 0 ] && return 0
        sox "$wav" "$work/quieter.wav" gain "-$over"
        mv "$work/quieter.wav" "$wav"
    done
    echo "make-sounds: $name still peaks above -1 dBFS" >&2
    exit 1
}

# voice NAME TEXT PITCH SPEED DESCRIPTION [SOX EFFECTS...]: the character's voice, a young
# woman's, spoken by espeak-ng and shaped by sox.
voice() {
    local name="$1" text="$2" pitch="$3" speed="$4" desc="$5"
    shift 5
    espeak-ng -v en-us+f3 -p "$pitch" -s "$speed" -a 190 -w "$work/raw.wav" "$text"
    # Trim espeak's silences, drop rumble and DC, even out the syllables, then a touch of room.
    sox "$work/raw.wav" -r "$fx_rate" -c 1 -b 16 "$work/shaped.wav" \
        silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse \
        gain -8 highpass 90 "$@" compand 0.005,0.15 -70,-70,-40,-22,-20,-12,0,-5 0 -90 0.005 \
        pad 0 0.12 reverb 18 50 40
    # A few ms of silence first: Vorbis smears a sharp attack backwards, and the smear at the
    # very first sample would click.
    sox "$work/shaped.wav" "$work/ends.wav" fade q 0.004 -0 0.08 pad 0.008 0
    mv "$work/ends.wav" "$work/shaped.wav"
    level "$work/shaped.wav" "$work/level.wav" "$voice_rms"
    encode "$name" "$work/level.wav" 1 "$desc"
}

# effect NAME RMS DESCRIPTION SOX-ARGS...: a sound built by the given sox command line (which
# writes $work/fx.wav), then cleaned of DC and given click-free ends.
effect() {
    local name="$1" rms="$2" desc="$3"
    shift 3
    "$@"
    sox -G "$work/fx.wav" -r "$fx_rate" -c 1 -b 16 "$work/clean.wav" highpass 40 fade q 0.003 -0 0.02 \
        pad 0.008 0
    level "$work/clean.wav" "$work/level.wav" "$rms"
    encode "$name" "$work/level.wav" 1 "$desc"
}
syn() {  # syn FILE LENGTH TYPE [FREQ] [EFFECTS...]: one mono synth layer, with headroom
    local file="$1" len="$2" type="$3"
    shift 3
    local tone=()
    case "$type" in *noise) ;; *) tone=("$1"); shift ;; esac
    sox -n -r "$fx_rate" -c 1 -b 16 "$work/$file" synth "$len" "$type" "${tone[@]}" vol -10dB "$@"
}
mix() {  # mix LAYERS...: sums layers (sox -m) into $work/fx.wav
    local files=()
    for f in "$@"; do files+=("$work/$f"); done
    sox -G -m "${files[@]}" -b 16 "$work/fx.wav"
}
seq_() {  # seq_ LAYERS...: plays layers one after another into $work/fx.wav
    local files=()
    for f in "$@"; do files+=("$work/$f"); done
    sox "${files[@]}" -b 16 "$work/fx.wav"
}

# render TUNE COPIES: the tune's voices played COPIES times through the General MIDI soundfont,
# as mono at the music rate (chorus off: its free-running wobble would differ between copies).
render() {
    awk -v n="$2" -f "$src/repeat.awk" "$src/$1.abc" >"$work/$1.abc"
    abc2midi "$work/$1.abc" -o "$work/$1.mid" >/dev/null
    fluidsynth -ni -C0 -g 0.5 -r 44100 -F "$work/$1-raw.wav" "$soundfont" "$work/$1.mid" >/dev/null
    sox -G "$work/$1-raw.wav" -r "$music_rate" -c 1 -b 16 "$work/$1.wav" highpass 25
}

# --- voices -------------------------------------------------------------------------------------
voice startVoice "Start!" 72 160 "\"Start!\", the countdown ends" pitch 120
voice quitGameVoice "Game over." 55 125 "\"Game over\", quitting from the game-over screen"
voice smallKickVoice "Hah!" 78 190 "a short shout, the small kick" tempo 1.2
voice jumpKickVoice "Hyah!" 80 180 "a shout, the jump kick" tempo 1.1
voice bigJumpKickVoice "Hi, yaaah!" 82 170 "a long shout, the big jump kick"
voice damageVoice1 "Ow!" 85 170 "a cry, taking damage (one of two)"
voice damageVoice2 "Ugh!" 70 170 "a grunt, taking damage (the other)"
voice dieVoice1 "Aaaaahh!" 80 110 "a falling cry, the character dies" bend 0.05,-500,0.6
voice dieVoice2 "Oh, no." 60 120 "a sigh, the game-over screen appears"
voice beamAttackVoice1 "Beam!" 75 160 "\"Beam!\", the shooting pose (one of two)"
voice beamAttackVoice2 "Take this!" 75 175 "\"Take this!\", the shooting pose (the other)"

# --- menu sounds --------------------------------------------------------------------------------
fx_menu() { effect "$1" "$menu_rms" "$2" "${@:3}"; }
click() {
    syn a.wav 0.07 sine 1320 fade l 0.002 0.07 0.065
    syn b.wav 0.07 sine 1980 fade l 0.002 0.05 0.045 vol -8dB
    mix a.wav b.wav
}
fx_menu clickSound "a bright blip, a menu choice" click
cancel() {
    syn a.wav 0.07 sine 880 fade l 0.002 0.07 0.04
    syn b.wav 0.11 sine 587 fade l 0.002 0.11 0.09
    seq_ a.wav b.wav
}
fx_menu cancelSound "a falling two-tone blip, back or cancel" cancel
open_menu() {
    syn a.wav 0.06 sine 660 fade l 0.002 0.06 0.03
    syn b.wav 0.06 sine 880 fade l 0.002 0.06 0.03
    syn c.wav 0.16 sine 1320 fade l 0.002 0.16 0.14
    seq_ a.wav b.wav c.wav
}
fx_menu openMenuSound "a rising three-note chime, the pause menu opens" open_menu
type_tick() {
    syn a.wav 0.03 whitenoise fade l 0 0.03 0.028 bandpass 3200 1.2q
    syn b.wav 0.03 sine 1800 fade l 0 0.015 0.014 vol -6dB
    mix a.wav b.wav
}
fx_menu typeSound "a soft typewriter tick, one letter" type_tick
beep() { syn fx.wav 0.2 sine 880 fade q 0.005 0.2 0.08; }
effect countSound "$menu_rms" "a clean 880 Hz beep, one countdown step" beep

# --- effects ------------------------------------------------------------------------------------
turret_hum() {
    # A motor winding up as the turret rises, a wobble as it spins, a clunk as it locks.
    syn a.wav 1.5 sawtooth 55:120 lowpass 900 tremolo 14 40 fade q 0.25 1.5 0.3
    syn b.wav 1.5 sine 110:240 tremolo 9 30 fade q 0.3 1.5 0.3 vol -6dB
    syn c.wav 1.5 brownnoise lowpass 400 fade q 0.1 1.5 0.4 vol -10dB
    syn d.wav 0.12 sine 140:60 fade l 0.002 0.12 0.11 pad 1.3 0.08
    mix a.wav b.wav c.wav d.wav
}
# The hum is the only warning of a new turret, heard from across the arena: squeezed so it carries
# at the loudness of her voice once distance has taken its share.
turret_hum_loud() {
    turret_hum
    sox -G "$work/fx.wav" "$work/squeezed.wav" compand 0.01,0.2 -60,-60,-36,-16,-12,-8,0,-5 0 -90 0.01
    mv "$work/squeezed.wav" "$work/fx.wav"
}
effect turretHum -11 "a motor winding up, a spin and a clunk: a turret rises into place" turret_hum_loud
# Her own shot: a crack, a thump and a burst of noise, squeezed hard, so it carries over the fight
# from where she stands.
player_shot() {
    syn a.wav 0.2 whitenoise lowpass 3000 fade q 0 0.2 0.15
    syn b.wav 0.2 sine 200:55 fade q 0.001 0.2 0.14
    syn c.wav 0.2 square 150:70 lowpass 1500 fade q 0 0.14 0.1
    # Overdrive flattens the attack's peak, so the shot levels up to a loud, dense body.
    sox -G -m "$work/a.wav" "$work/b.wav" "$work/c.wav" -b 16 "$work/fx.wav" gain -n -3 overdrive 24 \
        gain -n -2
}
effect playerShot -9 "her own shot: a crack and a thump" player_shot
hit() {
    syn a.wav 0.14 pinknoise bandpass 1800 0.9q fade l 0 0.14 0.135
    syn b.wav 0.1 square 900:250 lowpass 2500 fade l 0 0.1 0.095 vol -12dB
    mix a.wav b.wav
}
effect hitFlash -18 "a bullet striking, short" hit
boom() {  # boom FILE LENGTH: the body of an explosion
    syn "b1-$1" "$2" brownnoise lowpass 700 overdrive 8 fade l 0.004 "$2" "$(awk -v l="$2" 'BEGIN { print l - 0.01 }')"
    syn "b2-$1" "$2" sine 95:28 fade l 0.004 "$2" "$(awk -v l="$2" 'BEGIN { print l - 0.01 }')"
    # Squeezed so the blast carries at a mixed game's level instead of one sharp peak.
    sox -G -m "$work/b1-$1" "$work/b2-$1" -b 16 "$work/$1" pad 0 0.4 reverb 35 50 60 \
        compand 0.003,0.3 -60,-60,-30,-14,-10,-6,0,-4 0 -90 0.003
}
explosion_loud() { boom fx.wav 1.6; }
effect explosionLoud -13 "a big explosion, the loud hit" explosion_loud
destroy_turret() {
    boom a.wav 1.3
    syn b.wav 0.6 sawtooth 420:70 lowpass 1800 fade l 0.002 0.6 0.55 vol -8dB
    syn c.wav 0.07 pinknoise bandpass 2500 1q fade l 0 0.07 0.065 pad 0.35 0 vol -6dB
    syn d.wav 0.06 pinknoise bandpass 3200 1q fade l 0 0.06 0.055 pad 0.55 0 vol -8dB
    mix a.wav b.wav c.wav d.wav
}
effect destroyTurret -15 "an explosion with a metal crunch and debris: a turret destroyed" destroy_turret
destroy_armor() {
    syn a.wav 0.5 sine 620 fade l 0.001 0.5 0.49
    syn b.wav 0.35 sine 1453 fade l 0.001 0.35 0.34 vol -4dB
    syn c.wav 0.25 sine 2381 fade l 0.001 0.25 0.24 vol -7dB
    syn d.wav 0.03 whitenoise highpass 1500 fade l 0 0.03 0.028
    mix a.wav b.wav c.wav d.wav
}
effect destroyArmor -17 "a metal clank: an armor plate knocked off" destroy_armor

# The presentation layer's own clip, played by it alone at low life (no registry name).
heartbeat() {
    syn a.wav 0.13 sine 70:40 fade l 0.004 0.13 0.11
    syn b.wav 0.13 pinknoise lowpass 160 fade l 0.003 0.13 0.11 vol -4dB
    syn c.wav 0.15 sine 60:36 fade l 0.004 0.15 0.13 vol -3dB pad 0.17 0.18
    syn d.wav 0.15 pinknoise lowpass 140 fade l 0.003 0.15 0.13 vol -7dB pad 0.17 0.18
    mix a.wav b.wav c.wav d.wav
}
effect heartbeat -19 "a heartbeat, lub-dub: the presentation layer's own at low life" heartbeat

# --- themes -------------------------------------------------------------------------------------
# The play theme: 16 bars of 2 s. Three copies are rendered and the middle one kept, so the notes
# ringing over its start are the ones its own end leaves: the loop joins without a click.
render themeSong 3
period=$((32 * music_rate))
sox "$work/themeSong.wav" "$work/loop.wav" trim "${period}s" "${period}s"
level "$work/loop.wav" "$work/level.wav" "$music_rms"
encode themeSong "$work/level.wav" -1 "the play theme, A minor at 120 bpm, loops seamlessly"

# The title theme plays once: 32 bars, then a held chord that fades out.
render themeSongStartScreen 1
sox "$work/themeSongStartScreen.wav" "$work/title.wav" trim 0 68.5 fade q 0.01 68.5 4
level "$work/title.wav" "$work/level.wav" "$music_rms"
encode themeSongStartScreen "$work/level.wav" -1 "the title theme, E minor at 120 bpm, plays once and fades"

# --- report -------------------------------------------------------------------------------------
table="$work/table.md"
{
    echo "| Clip | What it is | Length (s) | Peak (dBFS) | RMS (dBFS) | Size (bytes) |"
    echo "|---|---|---|---|---|---|"
} >"$table"
total=0
printf '%-22s %9s %9s %9s %9s %9s\n' clip length peak rms dc bytes
for name in "${order[@]}"; do
    f="$out/$name.ogg"
    sox "$f" -b 16 "$work/check.wav"
    len="$(soxi -D "$f")"
    pk="$(measure "$work/check.wav" 'Pk lev dB')"
    rms="$(measure "$work/check.wav" 'RMS lev dB')"
    dc="$(measure "$work/check.wav" 'DC offset')"
    size="$(stat -c %s "$f" 2>/dev/null || wc -c <"$f")"
    total=$((total + size))
    printf '%-22s %9.3f %9s %9s %9s %9s\n' "$name" "$len" "$pk" "$rms" "$dc" "$size"
    printf '| %s | %s | %.2f | %s | %s | %s |\n' "$name" "${what[$name]}" "$len" "$pk" "$rms" "$size" >>"$table"
done
echo "total: $total bytes"
printf '| total | | | | | %s |\n' "$total" >>"$table"

if [ -f "$doc" ]; then
    awk -v table="$table" '
        /<!-- clip table -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
        /<!-- end of clip table -->/ { skip = 0 }
        !skip { print }' "$doc" >"$work/doc.md"
    cat "$work/doc.md" >"$doc"
fi
