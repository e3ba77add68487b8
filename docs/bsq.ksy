meta:
  id: bsq
  title: BSQ file of an arranger keyboard (ten backing sequences)
  file-extension:
    - bsq
    - BSQ
  license: MIT
  # quoted, or YAML reads the number 0.1, which compilers from 0.11 on refuse
  ks-version: "0.10"
  endian: le
doc: |
  A BSQ file holds the ten backing sequences (BSEQ 0 to BSEQ 9) of an
  arranger keyboard: a 16-byte header, ten 195-byte parameter blocks, a
  directory of 171 little-endian words, and from offset 2308 (0x904) the
  event area, in which every track is a stream of 4-byte events.

  The format is only partly known. This description reads a file the way
  the bsqlist project's listing reads it, field for field; docs/format.md of
  that project is the reference, and the names of the parameter fields, of
  the event kinds and of the events' fields are those of its bsq2json
  document, so that a tool can hold one against the other. Where a `doc`
  says "this project's reading", the meaning is one that the project gives
  a field, not one the keyboard is known to give it; bytes that nothing
  reads are kept as `not_interpreted_*`.

  A file cut short reads as the listing reads it, and never fails past the
  header: `bseqs` holds the BSEQs whose parameter block is whole (ten in a
  whole file), `directory` and every BSEQ's `used` and `tracks` are none
  when the directory is not whole, and a track's `events` stop at its last
  whole event. A file shorter than 16 bytes, or one that does not begin
  with `KORG`, fails to parse: the listing calls it no BSQ file.
doc-ref: docs/format.md
seq:
  - id: header
    type: header
  - id: bseqs
    type: bseq(_index)
    repeat: expr
    repeat-expr: block_count
    doc: |
      The BSEQs whose parameter block the file holds whole, BSEQ i's at
      16 + 195 * i: ten in a whole file.
  - id: directory
    type: u2
    repeat: expr
    repeat-expr: 171
    if: has_directory
    doc: |
      The track directory at 1966 (0x7AE): word bseq * 17 + slot is the
      entry E(bseq, slot) of that BSEQ's track in that slot, counting
      16-byte paragraphs; E(0, 0) marks the start of the event area. The
      171st word follows the last slot and is never used. None when the
      file ends before the directory's end.
instances:
  block_count:
    value: '_io.size >= 1966 ? 10 : (_io.size - 16) / 195'
    doc: How many parameter blocks the file holds whole.
  has_directory:
    value: '_io.size >= 2308'
    doc: True when the file holds the whole directory.
types:
  header:
    seq:
      - id: magic
        contents: KORG
        doc: The four upper-case letters that make a file a BSQ file.
      - id: not_examined
        size: 12
        doc: Not examined; no length field or checksum is known.
  bseq:
    params:
      - id: number
        type: u1
        doc: The BSEQ's number, 0 to 9.
    seq:
      - id: params
        type: params
    instances:
      tracks:
        type: track(number, _index)
        repeat: expr
        repeat-expr: 17
        if: _root.has_directory
        doc: |
          The BSEQ's 17 tracks, by slot: 0 the keyboard track, 1 the control
          track, 2 the chord track, 3 to 7 unnamed, 8 to 15 the extra tracks
          1 to 8, 16 the tempo track. None without the directory.
      used:
        value: >-
          not (tracks[0].is_empty and tracks[1].is_empty and tracks[2].is_empty
          and tracks[3].is_empty and tracks[4].is_empty and tracks[5].is_empty
          and tracks[6].is_empty and tracks[7].is_empty and tracks[8].is_empty
          and tracks[9].is_empty and tracks[10].is_empty and tracks[11].is_empty
          and tracks[12].is_empty and tracks[13].is_empty and tracks[14].is_empty
          and tracks[15].is_empty and tracks[16].is_empty)
        if: _root.has_directory
        doc: |
          False when all 17 tracks are empty: the listing calls such a BSEQ
          "not used". None without the directory.
  params:
    doc: |
      The parameter block of a BSEQ, 195 bytes: its settings. Every field is
      named as bsq2json names it; the listing shows each as docs/format.md
      says (program names, note names, "ON "/"OFF", and so on).
    seq:
      - id: name
        size: 10
        doc: |
          The name, ten bytes, ending at a zero byte if there is one (bsq2json's
          name_bytes); the listing shows it in the BSEQ's heading.
      - id: arrangement
        type: u2
        doc: An arrangement, shown as a program name (A11 to D88, Dr1 to Dr8).
      - id: style
        type: u2
        doc: A style, shown as a program name.
      - id: variation
        type: s2
        doc: Shown as the signed word + 1.
      - id: tempo
        type: u1
        doc: The tempo less 30 BPM (see tempo_bpm).
      - id: keyboard_assign
        type: u1
        enum: keyboard_assign
      - id: chord_flags
        type: u1
        doc: |
          The chord switches, one bit each: see chord_scan_low to
          chord_latch. Bits 5 to 7 are not interpreted.
      - id: kbd1
        type: kbd_part
        doc: Keyboard part 1 (KBD1).
      - id: kbd2
        type: kbd_part
        doc: Keyboard part 2 (KBD2).
      - id: keyboard_track_on
        type: u1
        doc: The keyboard track's switch, shown "OFF" for 0, "ON " otherwise.
      - id: control_track_on
        type: u1
        doc: The control track's switch, likewise.
      - id: chord_track_on
        type: u1
        doc: The chord track's switch, likewise.
      - id: auto_tempo
        type: u1
        doc: Shown as the byte + 30.
      - id: beat
        type: u1
        enum: time_signature
        doc: |
          The time signature. This project's reading: bsq2mid takes it as
          the meter of bar 0 when no BAR event names one (4/4 when it names
          none).
      - id: splitpoint
        type: u1
        doc: A note number, shown with octave offset +2 (36 is C5).
      - id: transpose
        type: s1
      - id: dynamic_velocity
        type: u1
        doc: Bit 0 is the switch; bits 1 to 7 are not interpreted.
      - id: not_interpreted_33
        size: 11
      - id: next_bsq
        type: u1
        doc: Unsigned, shown as it is, also above 9.
      - id: auto_start
        type: u1
        doc: Shown "OFF" for 0, "ON " otherwise.
      - id: track_control
        type: track_control
        repeat: expr
        repeat-expr: 8
        doc: Eight records, record i shown as TRACK i + 1 CONTROL DATA.
      - id: not_interpreted_166
        size: 29
    instances:
      chord_scan_low:
        value: chord_flags & 1
        doc: Bit 0 of chord_flags, 0 or 1.
      chord_scan_high:
        value: (chord_flags >> 1) & 1
        doc: Bit 1 of chord_flags.
      bass_inversion:
        value: (chord_flags >> 2) & 1
        doc: Bit 2 of chord_flags.
      chord_hold:
        value: (chord_flags >> 3) & 1
        doc: Bit 3 of chord_flags.
      chord_latch:
        value: (chord_flags >> 4) & 1
        doc: Bit 4 of chord_flags.
      tempo_bpm:
        value: tempo + 30
        doc: The tempo in BPM, 30 to 285 (bsq2json's tempo.bpm).
      auto_tempo_bpm:
        value: auto_tempo + 30
        doc: The auto tempo as the listing shows it.
  kbd_part:
    doc: A keyboard part, 3 bytes.
    seq:
      - id: program
        type: u2
        doc: A program, shown as a program name.
      - id: octave
        type: s1
        doc: Shown as the signed byte + 1.
  track_control:
    doc: A track control record, 15 bytes.
    seq:
      - id: program
        type: u2
        doc: A program, shown as a program name.
      - id: volume
        type: u1
      - id: pan
        type: u1
        enum: pan
        doc: Codes 32 to 254 have no name; the listing shows "???".
      - id: send_levels
        type: u1
        doc: Two levels of 0 to 15, C in the high nibble, D in the low one.
      - id: track_status
        type: u1
        doc: |
          Bit 2 set shows MUTE; otherwise bits 1-0 name the routing;
          bits 3 to 7 are not interpreted.
      - id: bendrange
        type: u1
      - id: transpose
        type: s1
      - id: detune
        type: u1
      - id: protect
        type: u1
        doc: Shown "OFF" for 0, "ON " otherwise.
      - id: channel
        type: u1
        doc: Shown as stored.
      - id: velocity_low
        type: u1
      - id: velocity_high
        type: u1
      - id: key_low
        type: u1
        doc: A note number, shown with octave offset -1 (60 is C4).
      - id: key_high
        type: u1
        doc: Likewise; the listing shows both keys as stored, never swapped.
    instances:
      send_level_c:
        value: send_levels >> 4
      send_level_d:
        value: send_levels & 15
      is_mute:
        value: (track_status & 4) != 0
      routing:
        value: track_status & 3
        enum: track_routing
        doc: What the listing shows when is_mute is false.
  track:
    doc: |
      One track of a BSEQ. It lies from its start in the directory, as a
      stream of 4-byte events with no count, up to its END TRACK; the next
      track's start is no limit, so a track without END TRACK runs on
      through the tracks stored after it to the end of the file, and the
      events there are read by the class rules of this track's slot.
    params:
      - id: bseq
        type: u1
      - id: slot
        type: u1
        doc: The track's slot, 0 to 16 (see track_role).
    instances:
      role:
        value: slot
        enum: track_role
        doc: The slot's name; slots 3 to 7 have none ("??? TRACK").
      index:
        value: bseq * 17 + slot
        doc: The track's word in the directory.
      entry:
        value: _root.directory[index]
      is_empty:
        value: index == 169 or entry >= _root.directory[index + 1]
        doc: |
          True when the entry is not below the entry of the slot after it
          (compared unsigned); BSEQ 9's tempo track, which has no slot after
          it, is always empty.
      start:
        value: 2308 + 16 * ((entry - _root.directory[0]) & 0xffff)
        if: not is_empty
        doc: |
          The file offset of the track's first event, none for an empty
          track: the event area's start plus the track's distance from E(0, 0)
          in paragraphs, taken modulo 65536, so that an entry below E(0, 0)
          lies far beyond the event area (up to 0x1008F4). Never compared
          with the file's size.
      events:
        io: _root._io
        pos: start
        type: event(slot)
        repeat: until
        repeat-until: _.kind == event_kind::end_track or _io.pos + 4 > _io.size
        if: not is_empty and start + 4 <= _root._io.size
        doc: |
          The events from the start up to and with END TRACK, or up to the
          last whole event before the end of the file. None for an empty
          track, and for one that starts where no whole event is left: the
          listing lists no event of it.
  event:
    doc: |
      A 4-byte event, b0 to b3 in file order. Common to all: the 9-bit time
      field and the class (bits 6-7 of b1). The class and the track's slot
      decide how the rest reads: classes 0 and 1 are general events on
      every track; class 2 is a control event on the control track and a
      note elsewhere; class 3 is a chord on the chord track and a note
      elsewhere. The fields of each kind are present only for that kind,
      under bsq2json's names.
    params:
      - id: slot
        type: u1
        doc: The slot of the track that reads the event.
    seq:
      - id: b0
        type: u1
      - id: b1
        type: u1
      - id: b2
        type: u1
      - id: b3
        type: u1
    instances:
      time:
        value: b0 | ((b1 & 1) << 8)
        doc: |
          The time field, 0 to 511: the position in the bar at 96 ticks to
          the beat (shown beat.tick, the beat from 1); 510 shows TIE. This
          project's reading: an event's tick is its bar's start plus its
          time field, TIE the bar's start.
      event_class:
        value: b1 >> 6
      family:
        value: >-
          event_class < 2 ? 0 : (event_class == 2 ? (slot == 1 ? 2 : 1)
          : (slot == 2 ? 3 : 1))
        enum: event_family
      selector:
        value: b1 >> 1
        doc: A general event's kind, 0 to 63; six are known.
      data_word:
        value: b2 | (b3 << 8)
      kind:
        value: >-
          family == event_family::general ? (selector == 8 ? 1
          : (selector == 16 ? 2 : (selector == 24 ? 3
          : (selector == 32 ? (b2 == 107 ? 5 : 4)
          : (selector == 48 ? 6 : (selector == 56 ? 7 : 10))))))
          : (family == event_family::note ? 0
          : (family == event_family::control ? (((b1 >> 1) & 0x1f) < 19 ? 8 : 10)
          : 9))
        enum: event_kind
        doc: |
          What the event is, named as bsq2json names it. A general event of
          another selector, and a control event of kind 19 to 31, is
          unknown: the listing shows its bytes.
      note:
        value: b3 >> 1
        if: kind == event_kind::note
        doc: The note number, 0 to 127 (bits 1-7 of b3).
      velocity:
        value: b1 & 0x7e
        if: kind == event_kind::note
        doc: |
          Bits 1-6 of b1, even, 0 to 126; bit 6 is also the class's low
          bit, so class-2 notes have velocities 0 to 62 and class-3 notes
          64 to 126.
      length:
        value: b2 | ((b3 & 1) << 8)
        if: kind == event_kind::note
        doc: |
          Ticks, 0 to 511; 254 and 510 show TIE. This project's reading: a
          TIE length holds the note to the end of its bar, and a note at
          position TIE goes on with one of its pitch held so far.
      bend_raw:
        value: b3 * 128 + b2
        if: kind == event_kind::bend
      bend:
        value: >-
          bend_raw >= 8192 and bend_raw < 32768 ? (bend_raw & 0x1fff)
          : (bend_raw & 0x1fff) - 8192
        if: kind == event_kind::bend
        doc: |
          BEND (selector 8): b3 * 128 + b2 read as a signed 16-bit number;
          from 8192 on its low 13 bits, below them less 8192, so 00 00 is
          -8192, 00 40 is 0 and 7F 7F is 8191.
      aftertouch:
        value: 'data_word >= 32768 ? data_word - 65536 : data_word'
        if: kind == event_kind::aftertouch
        doc: AFTT (selector 16), b2 and b3 as a signed word.
      program:
        value: data_word
        if: >-
          kind == event_kind::program or (kind == event_kind::setting
          and (setting == setting_kind::kbd1_program
          or setting == setting_kind::kbd2_program))
        doc: |
          PROGRAM (selector 24), b2 and b3 as a word, shown as a program
          name; also the program of the control events KBD1.prog and
          KBD2.prog (b2 low, b3 high).
      controller:
        value: b2
        if: kind == event_kind::controller
        doc: CTRL (selector 32, any controller but 107).
      value:
        value: 'kind == event_kind::controller ? b3 : b2'
        if: kind == event_kind::controller or kind == event_kind::setting
        doc: A controller's value (b3), or a control event's setting (b2).
      bpm:
        value: b3 + 30
        if: kind == event_kind::tempo
        doc: TEMPO (selector 32, controller 107), 30 to 285 BPM.
      bar:
        value: time
        if: kind == event_kind::bar
        doc: |
          BAR (selector 48): the bar number counted from 0 (the listing shows
          it + 1). This project's reading: it starts that bar for the events
          after it on its track.
      meter:
        value: b3 & 0x3f
        enum: time_signature
        if: kind == event_kind::bar
        doc: |
          The bar's time signature (bits 0-5 of b3). This project's reading:
          a bar's meter is the first that a BAR event of the BSEQ's tracks
          names for it, in slot order and file order.
      end_value:
        value: 'data_word >= 32768 ? data_word - 65536 : data_word'
        if: kind == event_kind::end_track
        doc: END TRACK (selector 56), b2 and b3 as a signed word; ends the track.
      setting:
        value: (b1 >> 1) & 0x1f
        enum: setting_kind
        if: kind == event_kind::setting
        doc: A control event's kind; b3 only serves as a program's high byte.
      style_element:
        value: b2
        enum: style_element
        if: kind == event_kind::setting and setting == setting_kind::style_element
      keyboard_assign:
        value: b2
        enum: keyboard_assign
        if: kind == event_kind::setting and setting == setting_kind::keyboard_assign
      chord_scan:
        value: b2
        enum: chord_scan
        if: kind == event_kind::setting and setting == setting_kind::chord_scan
      type:
        value: (b1 >> 1) & 0x1f
        enum: chord_type
        if: kind == event_kind::chord
        doc: The chord type, 0 to 31 (bits 1-5 of b1); 21 to 31 have no name.
      root:
        value: b2 & 15
        enum: pitch_class
        if: kind == event_kind::chord
        doc: The root, 0 to 15; the listing names it modulo 12.
      bass:
        value: b2 >> 4
        enum: pitch_class
        if: kind == event_kind::chord
        doc: The bass, 0 to 15; the listing names it modulo 12.
      tensions:
        value: b3 & 0x7f
        if: kind == event_kind::chord
        doc: |
          One bit each, bit 0 to 6: b9, 9, #9, 11, #11, b13, 13. Bit 7 of b3
          has no role.
enums:
  event_kind:
    0: note
    1: bend
    2: aftertouch
    3: program
    4: controller
    5: tempo
    6: bar
    7: end_track
    8: setting
    9: chord
    10: unknown
  event_family:
    0: general
    1: note
    2: control
    3: chord
  track_role:
    0:
      id: kbd
      doc: KBD TRACK
    1:
      id: ctrl
      doc: CTRL TRACK
    2:
      id: chord
      doc: CHORD TRACK
    8: extra_1
    9: extra_2
    10: extra_3
    11: extra_4
    12: extra_5
    13: extra_6
    14: extra_7
    15: extra_8
    16:
      id: tempo
      doc: TEMPO TRACK
  keyboard_assign:
    0: single
    1: layer
    2: split
    3:
      id: m_drums
      doc: M. DRUMS
  track_routing:
    0: "off"
    1: int
    2: ext
    3: both
  chord_scan:
    0: "off"
    1: lower
    2: upper
    3: full
  style_element:
    0: var1
    1: var2
    2: var3
    3: var4
    4: intro1
    5: intro2
    6: ending1
    7: ending2
    8: fill1
    9: fill2
  setting_kind:
    0:
      id: arrangement
      doc: ARRANGEMENT, b2 an arrangement number (11 to 88)
    1:
      id: style
      doc: STYLE, b2 a style number (P11 to P68, U1 to U4, C1 to C4)
    2:
      id: style_element
      doc: STY.element
    3:
      id: keyboard_assign
      doc: KBD assign
    4:
      id: chord_scan
      doc: Chord Scan
    5: chord_hold
    6: bass_inversion
    7:
      id: transpose
      doc: Transpose, b2 a signed byte
    8: mute_drum
    9: mute_perc
    10: mute_bass
    11: mute_acc1
    12: mute_acc2
    13: mute_acc3
    14:
      id: drum_map
      doc: Drum.map
    15:
      id: kbd1_program
      doc: KBD1.prog, b2 + 256 * b3 a program
    16:
      id: kbd2_program
      doc: KBD2.prog
    17:
      id: kbd1_octave
      doc: KBD1.octave, b2 a signed byte
    18:
      id: kbd2_octave
      doc: KBD2.octave
  chord_type:
    0:
      id: none
      doc: '"-"'
    1: maj
    2:
      id: sixth
      doc: '"6"'
    3:
      id: maj7
      doc: M7
    4:
      id: maj7_flat5
      doc: M7b5
    5: sus4
    6: sus2
    7:
      id: maj7_sus4
      doc: M7sus4
    8:
      id: minor
      doc: m
    9:
      id: minor6
      doc: m6
    10:
      id: minor7
      doc: m7
    11:
      id: minor7_flat5
      doc: m7b5
    12:
      id: minor_maj7
      doc: mM7
    13:
      id: seventh
      doc: '"7"'
    14:
      id: seventh_flat5
      doc: 7b5
    15:
      id: seventh_sus4
      doc: 7sus4
    16: dim
    17:
      id: dim_maj7
      doc: dimM7
    18: aug
    19: aug7
    20:
      id: aug_maj7
      doc: augM7
  pitch_class:
    0: c
    1:
      id: c_sharp
      doc: C#
    2: d
    3:
      id: d_sharp
      doc: D#
    4: e
    5: f
    6:
      id: f_sharp
      doc: F#
    7: g
    8:
      id: g_sharp
      doc: G#
    9: a
    10:
      id: a_sharp
      doc: A#
    11: h
  time_signature:
    0x10: sig_1_4
    0x11: sig_2_4
    0x12: sig_3_4
    0x13: sig_4_4
    0x14: sig_5_4
    0x15: sig_6_4
    0x16: sig_7_4
    0x17: sig_8_4
    0x18: sig_9_4
    0x20: sig_1_8
    0x21: sig_2_8
    0x22: sig_3_8
    0x23: sig_4_8
    0x24: sig_5_8
    0x25: sig_6_8
    0x26: sig_7_8
    0x27: sig_8_8
    0x28: sig_9_8
    0x29: sig_10_8
    0x2a: sig_11_8
    0x2b: sig_12_8
    0x2c: sig_13_8
    0x2d: sig_14_8
    0x2e: sig_15_8
    0x2f: sig_16_8
    0x30: sig_1_16
    0x31: sig_2_16
    0x32: sig_3_16
    0x33: sig_4_16
    0x34: sig_5_16
    0x35: sig_6_16
    0x36: sig_7_16
    0x37: sig_8_16
    0x38: sig_9_16
    0x39: sig_10_16
    0x3a: sig_11_16
    0x3b: sig_12_16
    0x3c: sig_13_16
    0x3d: sig_14_16
    0x3e: sig_15_16
    0x3f: sig_16_16
  pan:
    0: l15
    1: l14
    2: l13
    3: l12
    4: l11
    5: l10
    6: l09
    7: l08
    8: l07
    9: l06
    10: l05
    11: l04
    12: l03
    13: l02
    14: l01
    15: cnt
    16: r01
    17: r02
    18: r03
    19: r04
    20: r05
    21: r06
    22: r07
    23: r08
    24: r09
    25: r10
    26: r11
    27: r12
    28: r13
    29: r14
    30: r15
    31: prg
    255: "off"
