// The drum sounds of General MIDI's percussion key map: on channel 10,
// each key from 35 to 81 is an instrument rather than a pitch. bsq2mid puts
// a track's notes there while its program is a drum kit, so the roll draws
// those notes as marks and names their rows by the sound.

export const drumChannel = 10;  // counted from 1
export const firstDrumKey = 35;

// Keys 35 to 81, each as General MIDI level 1 names it and in a shorter
// form for the keyboard down the roll's edge.
const drumSounds = [
  ['Acoustic Bass Drum', 'Kick 2'],
  ['Bass Drum 1', 'Kick'],
  ['Side Stick', 'Side Stick'],
  ['Acoustic Snare', 'Snare'],
  ['Hand Clap', 'Clap'],
  ['Electric Snare', 'El. Snare'],
  ['Low Floor Tom', 'Lo Fl Tom'],
  ['Closed Hi-Hat', 'Closed HH'],
  ['High Floor Tom', 'Hi Fl Tom'],
  ['Pedal Hi-Hat', 'Pedal HH'],
  ['Low Tom', 'Low Tom'],
  ['Open Hi-Hat', 'Open HH'],
  ['Low-Mid Tom', 'Lo-Mid Tom'],
  ['Hi-Mid Tom', 'Hi-Mid Tom'],
  ['Crash Cymbal 1', 'Crash 1'],
  ['High Tom', 'High Tom'],
  ['Ride Cymbal 1', 'Ride 1'],
  ['Chinese Cymbal', 'China'],
  ['Ride Bell', 'Ride Bell'],
  ['Tambourine', 'Tambourine'],
  ['Splash Cymbal', 'Splash'],
  ['Cowbell', 'Cowbell'],
  ['Crash Cymbal 2', 'Crash 2'],
  ['Vibraslap', 'Vibraslap'],
  ['Ride Cymbal 2', 'Ride 2'],
  ['Hi Bongo', 'Hi Bongo'],
  ['Low Bongo', 'Lo Bongo'],
  ['Mute Hi Conga', 'Mt Hi Conga'],
  ['Open Hi Conga', 'Op Hi Conga'],
  ['Low Conga', 'Lo Conga'],
  ['High Timbale', 'Hi Timbale'],
  ['Low Timbale', 'Lo Timbale'],
  ['High Agogo', 'Hi Agogo'],
  ['Low Agogo', 'Lo Agogo'],
  ['Cabasa', 'Cabasa'],
  ['Maracas', 'Maracas'],
  ['Short Whistle', 'Sh Whistle'],
  ['Long Whistle', 'Lg Whistle'],
  ['Short Guiro', 'Sh Guiro'],
  ['Long Guiro', 'Lg Guiro'],
  ['Claves', 'Claves'],
  ['Hi Wood Block', 'Hi Wood Bl'],
  ['Low Wood Block', 'Lo Wood Bl'],
  ['Mute Cuica', 'Mt Cuica'],
  ['Open Cuica', 'Op Cuica'],
  ['Mute Triangle', 'Mt Triangle'],
  ['Open Triangle', 'Op Triangle'],
];

export const lastDrumKey = firstDrumKey + drumSounds.length - 1;

// The General MIDI name of drum key `key`; '' outside the map.
export function drumName(key) {
  return key >= firstDrumKey && key <= lastDrumKey ? drumSounds[key - firstDrumKey][0] : '';
}

// What the keyboard writes on the row of drum key `key`: the short name
// and the key ("Kick 36"); the key alone outside the map.
export function drumLabel(key) {
  return key >= firstDrumKey && key <= lastDrumKey ? `${drumSounds[key - firstDrumKey][1]} ${key}` :
                                                     String(key);
}
