#!/usr/bin/python3
"""Writes a generated partwise MusicXML 3.1 score for benchmarks and tests.

  gen_musicxml.py [--bars N] [--staves S] [--grand] [--seed K] [-o FILE]

N bars (1000) on S staves (10): by default S parts of one stave each; with
--grand, two-stave parts (a grand staff each, the last part of one stave
when S is odd). The music is varied but fixed by the seed: notes from whole
to 32nd with and without dots, rests, chords, accidentals as a score
writes them (an accidental where the alteration differs from the key or
from an earlier note of the bar), ties across bar lines, a second voice
after a backup in some bars, clef changes per stave and key and time
signature changes for the whole score. No grace notes, tuplets,
articulations or repeats: every note sounds as long as it is written.
"""
import argparse
import random
import sys

DIVISIONS = 8  # per quarter: a 32nd is 1

# (type, dots, length in divisions), and how often each is picked
VALUES = [
    ('whole', 0, 32, 1), ('half', 1, 24, 1), ('half', 0, 16, 3), ('quarter', 2, 14, 1),
    ('quarter', 1, 12, 2), ('quarter', 0, 8, 8), ('eighth', 1, 6, 2), ('eighth', 0, 4, 8),
    ('16th', 1, 3, 1), ('16th', 0, 2, 4), ('32nd', 0, 1, 1),
]
TIMES = [(4, 4), (3, 4), (2, 4), (6, 8), (5, 4), (2, 2), (3, 8)]
# sign, line, lowest and highest diatonic step (7 x octave + step) of the notes
CLEFS = {
    'treble': ('G', 2, 7 * 4 + 0, 7 * 5 + 5),
    'bass': ('F', 4, 7 * 2 + 2, 7 * 4 + 0),
    'alto': ('C', 3, 7 * 3 + 1, 7 * 4 + 6),
}
STEPS = 'CDEFGAB'
SHARP_ORDER = 'FCGDAEB'
ACCIDENTALS = {-2: 'flat-flat', -1: 'flat', 0: 'natural', 1: 'sharp', 2: 'double-sharp'}


def key_alter(fifths, step):
    if fifths > 0:
        return 1 if step in SHARP_ORDER[:fifths] else 0
    if fifths < 0:
        return -1 if step in SHARP_ORDER[::-1][:-fifths] else 0
    return 0


# The windows of notes on the two staves of a grand staff: apart, so that
# the staves of one part (one MIDI channel when played) never sound one key
# at once, whatever their clefs.
GRAND_WINDOWS = [(7 * 4 + 3, 7 * 6 + 0), (7 * 2 + 0, 7 * 3 + 6)]


class Stave:
    def __init__(self, clef, window=None):
        self.clef = clef
        self.window = window or CLEFS[clef][2:]
        self.tie = None  # (diatonic, alter) carried into the next bar


def rhythm(rng, length, rests):
    """Values that fill length divisions."""
    out = []
    while length > 0:
        fits = [v for v in VALUES if v[2] <= length]
        value = rng.choices(fits, weights=[v[3] for v in fits])[0]
        out.append((value, rests and rng.random() < 0.12))
        length -= value[2]
    return out


def pitch_xml(diatonic, alter):
    octave, step = divmod(diatonic, 7)
    return '<pitch><step>%s</step>%s<octave>%d</octave></pitch>' % (
        STEPS[step], '<alter>%d</alter>' % alter if alter else '', octave)


class Writer:
    def __init__(self, rng, out):
        self.rng = rng
        self.out = out

    def note(self, value, pitches, voice, staff, stem, fifths, bar_alters, tie_stop=False, tie_start=False):
        """One note or chord (pitches: (diatonic, alter) lowest first), or
        a rest when pitches is empty."""
        typ, dots, length, _ = value
        w = self.out.append
        if not pitches:
            w('      <note><rest/><duration>%d</duration><voice>%d</voice><type>%s</type>%s%s</note>\n' % (
                length, voice, typ, '<dot/>' * dots, '<staff>%d</staff>' % staff if staff else ''))
            return
        for i, (diatonic, alter) in enumerate(pitches):
            step = STEPS[diatonic % 7]
            shown = bar_alters.get(diatonic, key_alter(fifths, step))
            accidental = ''
            if alter != shown and not (tie_stop and i == 0):
                accidental = '<accidental>%s</accidental>' % ACCIDENTALS[alter]
            if not (tie_stop and i == 0):
                bar_alters[diatonic] = alter
            ties = ''
            tied = ''
            if i == 0 and tie_stop:
                ties += '<tie type="stop"/>'
                tied += '<tied type="stop"/>'
            if i == 0 and tie_start:
                ties += '<tie type="start"/>'
                tied += '<tied type="start"/>'
            w('      <note>%s%s<duration>%d</duration>%s<voice>%d</voice><type>%s</type>%s%s<stem>%s</stem>%s%s</note>\n' % (
                '<chord/>' if i else '', pitch_xml(diatonic, alter), length, ties, voice, typ,
                '<dot/>' * dots, accidental, stem, '<staff>%d</staff>' % staff if staff else '',
                '<notations>%s</notations>' % tied if tied else ''))

    def pick_pitch(self, window, fifths, low_half):
        low, high = window
        middle = (low + high) // 2
        # the two voices keep apart, so that they never sound one key at once
        diatonic = self.rng.randint(low, middle - 1) if low_half else self.rng.randint(middle + 2, high)
        alter = key_alter(fifths, STEPS[diatonic % 7])
        roll = self.rng.random()
        if roll < 0.08:
            alter += 1 if alter < 1 else -1
        elif roll < 0.12:
            alter -= 1 if alter > -1 else -1
        elif roll < 0.13:
            alter = 2 if alter >= 0 else -2
        return diatonic, alter

    def voice(self, stave, length, voice, staff, stem, fifths, bar_alters, low_half, last_bar):
        values = rhythm(self.rng, length, rests=True)
        for index, (value, is_rest) in enumerate(values):
            tie_stop = index == 0 and voice % 4 == 1 and stave.tie is not None
            if tie_stop:
                pitches = [stave.tie]
                stave.tie = None
            elif is_rest:
                pitches = []
            else:
                first = self.pick_pitch(stave.window, fifths, low_half)
                pitches = [first]
                if self.rng.random() < 0.2:
                    for gap in self.rng.sample([2, 3, 4, 5], self.rng.randint(1, 2)):
                        d = first[0] - gap if low_half else first[0] + gap
                        if stave.window[0] <= d <= stave.window[1] and d not in (p[0] for p in pitches):
                            pitches.append((d, key_alter(fifths, STEPS[d % 7])))
                    pitches.sort()
            tie_start = (index == len(values) - 1 and voice % 4 == 1 and pitches and not last_bar
                         and len(pitches) == 1 and self.rng.random() < 0.3)
            if tie_start:
                stave.tie = pitches[0]
            self.note(value, pitches, voice, staff, stem, fifths, bar_alters, tie_stop, tie_start)


def generate(bars, staves, grand, seed):
    rng = random.Random(seed)
    # parts: lists of staves
    layout = []
    left = staves
    while left > 0:
        count = 2 if grand and left >= 2 else 1
        layout.append(count)
        left -= count
    # score-wide changes: bar index -> (fifths, time)
    changes = {}
    bar = 0
    fifths, time = 0, (4, 4)
    while bar < bars:
        changes[bar] = (fifths, time)
        bar += rng.randint(8, 32)
        fifths = rng.randint(-6, 6)
        if rng.random() < 0.6:
            time = rng.choice(TIMES)
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n',
           '<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN"'
           ' "http://www.musicxml.org/dtds/partwise.dtd">\n',
           '<score-partwise version="3.1">\n',
           '  <work><work-title>Generated score, %d bars, %d staves, seed %d</work-title></work>\n' % (bars, staves, seed),
           '  <part-list>\n']
    for p, count in enumerate(layout):
        pid = 'P%d' % (p + 1)
        out.append('    <score-part id="%s"><part-name>%s %d</part-name>'
                   '<score-instrument id="%s-I1"><instrument-name>%s</instrument-name></score-instrument>'
                   '<midi-instrument id="%s-I1"><midi-channel>%d</midi-channel><midi-program>%d</midi-program></midi-instrument>'
                   '</score-part>\n' % (pid, 'Piano' if count == 2 else 'Staff', p + 1, pid,
                                        'Piano' if count == 2 else 'Staff', pid, p % 9 + 1, 1 if count == 2 else 41 + p % 32))
    out.append('  </part-list>\n')
    writer = Writer(rng, out)
    for p, count in enumerate(layout):
        out.append('  <part id="P%d">\n' % (p + 1))
        if count == 2:
            part_staves = [Stave('treble', GRAND_WINDOWS[0]), Stave('bass', GRAND_WINDOWS[1])]
        else:
            part_staves = [Stave('bass' if p % 3 == 2 else 'treble')]
        fifths, time = 0, (4, 4)
        for b in range(bars):
            out.append('    <measure number="%d">\n' % (b + 1))
            attributes = ''
            if b == 0:
                attributes += '<divisions>%d</divisions>' % DIVISIONS
            if b in changes:
                new_fifths, new_time = changes[b]
                if b == 0 or new_fifths != fifths:
                    attributes += '<key><fifths>%d</fifths></key>' % new_fifths
                if b == 0 or new_time != time:
                    attributes += '<time><beats>%d</beats><beat-type>%d</beat-type></time>' % new_time
                fifths, time = new_fifths, new_time
            if b == 0 and count == 2:
                attributes += '<staves>2</staves>'
            for s, stave in enumerate(part_staves):
                if b > 0 and rng.random() < 0.03:
                    stave.clef = rng.choice([c for c in CLEFS if c != stave.clef])
                elif b > 0:
                    continue
                sign, line, _, _ = CLEFS[stave.clef]
                attributes += '<clef%s><sign>%s</sign><line>%d</line></clef>' % (
                    ' number="%d"' % (s + 1) if count == 2 else '', sign, line)
            if attributes:
                out.append('      <attributes>%s</attributes>\n' % attributes)
            length = time[0] * DIVISIONS * 4 // time[1]
            last_bar = b == bars - 1
            for s, stave in enumerate(part_staves):
                staff = s + 1 if count == 2 else None
                base = 4 * s  # voices 1-2 on the first stave, 5-6 on the second
                bar_alters = {}
                if s > 0:
                    out.append('      <backup><duration>%d</duration></backup>\n' % length)
                two = rng.random() < 0.3
                writer.voice(stave, length, base + 1, staff, 'up' if two else ('down' if s else 'up'),
                             fifths, bar_alters, low_half=False, last_bar=last_bar)
                if two:
                    out.append('      <backup><duration>%d</duration></backup>\n' % length)
                    writer.voice(stave, length, base + 2, staff, 'down', fifths, bar_alters,
                                 low_half=True, last_bar=last_bar)
            out.append('    </measure>\n')
        out.append('  </part>\n')
    out.append('</score-partwise>\n')
    return ''.join(out)


def main(argv):
    parser = argparse.ArgumentParser(description='Writes a generated partwise MusicXML score.')
    parser.add_argument('--bars', type=int, default=1000, help='bars (default 1000)')
    parser.add_argument('--staves', type=int, default=10, help='staves (default 10)')
    parser.add_argument('--grand', action='store_true', help='two-stave parts instead of one stave each')
    parser.add_argument('--seed', type=int, default=1, help='random seed (default 1)')
    parser.add_argument('-o', '--output', help='file to write (default: standard output)')
    args = parser.parse_args(argv)
    if not 1 <= args.bars <= 100000 or not 1 <= args.staves <= 10000:
        parser.error('bars must be 1-100000 and staves 1-10000')
    text = generate(args.bars, args.staves, args.grand, args.seed)
    if args.output:
        with open(args.output, 'w', encoding='utf-8') as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
