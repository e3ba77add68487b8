// The core's wrapper: the project's C++ in WebAssembly (createBsqCore, from
// the script the build puts before this one) behind plain calls. It is the
// one module that knows the entry's functions (src/page_api/bsqview.h); what it
// gives back is copied out of the module's memory, which the next call may
// reuse.

// Waits for the core made by `createBsqCore` and wraps it.
export async function startCore(createBsqCore) {
  const messages = [];
  const module = await createBsqCore({
    print: () => {},
    printErr: (line) => messages.push(line),
  });
  return new Core(module, messages);
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

class Core {
  constructor(module, messages) {
    this.module = module;
    this.messages = messages;
    // The ticks to a quarter of every BSEQ's clock, and CHORDS' slot.
    this.division = module._bsqview_division();
    this.chordsSlot = module._bsqview_chords_slot();
  }

  text(pointer) {
    return this.module.UTF8ToString(pointer);
  }

  bytes(pointer, size) {
    return this.module.HEAPU8.slice(pointer, pointer + size);
  }

  // Opens the bytes as the file `name`. Yields what bsqlist gives for it
  // (its exit status, its message, its listing's bytes) with where the
  // listing lists each track's events, the ten BSEQs, the MIDI files that
  // bsq2mid writes for it and its stem; null when the module's memory ran
  // out.
  open(bytes, name) {
    const m = this.module;
    const encodedName = encoder.encode(name + '\0');
    const dataAt = m._malloc(Math.max(1, bytes.length));
    const nameAt = m._malloc(encodedName.length);
    if (!dataAt || !nameAt) {
      m._free(dataAt);
      m._free(nameAt);
      return null;
    }
    m.HEAPU8.set(bytes, dataAt);
    m.HEAPU8.set(encodedName, nameAt);
    this.messages.length = 0;
    const status = m._bsqview_open(dataAt, bytes.length, nameAt);
    m._free(dataAt);
    m._free(nameAt);
    return {
      name,
      status,
      message: this.messages.join('\n'),
      listing: this.bytes(m._bsqview_listing(), m._bsqview_listing_size()),
      listed: JSON.parse(this.text(m._bsqview_listed_tracks())),
      bseqs: JSON.parse(this.text(m._bsqview_bseqs())),
      midiFiles: JSON.parse(this.text(m._bsqview_midi_files())),
      stem: this.text(m._bsqview_stem()),
      bytes,
    };
  }

  // BSEQ n as bsq2mid places it (src/page_api/bsqview.h, bsqview_bseq()), its
  // notes a Uint32Array of seven columns (bsqview_roll()); null when it is
  // not used.
  roll(n) {
    const m = this.module;
    const data = JSON.parse(this.text(m._bsqview_roll(n)));
    if (data) {
      const at = m._bsqview_roll_notes() / 4;  // 32-bit aligned, a vector's
      data.notes = m.HEAPU32.slice(at, at + 7 * m._bsqview_roll_note_count());
    }
    return data;
  }

  // BSEQ n's tracks as bsq2mid writes them, with their programs, records and
  // notes (src/page_api/bsqview.h, bsqview_mixer()); null when it is not used.
  mixer(n) {
    return JSON.parse(this.text(this.module._bsqview_mixer(n)));
  }

  // Reads `text` (a string, or the file's bytes) as the program map `name`, as bsq2mid -m NAME
  // reads it. Yields the lines bsq2mid tells on standard error for it, one a line that cannot be
  // read: none when the map was read and is in use; else the map in use stays.
  map(text, name) {
    return this.readText(this.module._bsqview_map, text, name);
  }

  // Reads `text` as the names file `name`, as the tools' --names NAME reads it; yields its
  // messages, as map() does.
  names(text, name) {
    return this.readText(this.module._bsqview_names, text, name);
  }

  readText(read, text, name) {
    const m = this.module;
    const bytes = typeof text === 'string' ? encoder.encode(text) : new Uint8Array(text);
    const encodedName = encoder.encode(name + '\0');
    const textAt = m._malloc(Math.max(1, bytes.length));
    const nameAt = m._malloc(encodedName.length);
    if (!textAt || !nameAt) {
      m._free(textAt);
      m._free(nameAt);
      return [`${name}: Cannot allocate memory`];
    }
    m.HEAPU8.set(bytes, textAt);
    m.HEAPU8.set(encodedName, nameAt);
    const before = this.messages.length;
    read(textAt, bytes.length, nameAt);
    m._free(textAt);
    m._free(nameAt);
    return this.messages.splice(before);
  }

  // What owns the byte at file offset `at` (src/page_api/bsqview.h, bsqview_owner()); null past
  // the end.
  owner(at) {
    return JSON.parse(this.text(this.module._bsqview_owner(at)));
  }

  // The owners' classes of `count` bytes from `from` on (bsqview_owner_classes()).
  ownerClasses(from, count) {
    return this.bytes(this.module._bsqview_owner_classes(from, count), count);
  }

  // BSEQ n's MIDI file, as bsq2mid -b N -o - writes it; empty when not used.
  midi(n) {
    const at = this.module._bsqview_midi(n);
    return this.bytes(at, this.module._bsqview_midi_size());
  }

  // The document bsq2json writes for the file, as bytes.
  json() {
    const at = this.module._bsqview_json();
    const size = this.module._bsqview_json_size();
    this.messages.length = 0;  // the listing's again
    return at ? this.bytes(at, size) : new Uint8Array(0);
  }
}

// The JSON document's text: it is UTF-8.
export function utf8(bytes) {
  return decoder.decode(bytes);
}
