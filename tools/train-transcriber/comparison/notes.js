// node notes.js IN.f32 OUT.json: IN is mono float32 audio at 22,050 Hz;
// OUT the notes the comparison transcriber finds, with its default
// thresholds, as [start s, end s, MIDI key].
const fs = require('fs');
const path = require('path');
const tf = require('@tensorflow/tfjs');
const { BasicPitch, outputToNotesPoly, noteFramesToTime } = require('@spotify/basic-pitch');

async function loadModel() {
  const dir = path.join(path.dirname(require.resolve('@spotify/basic-pitch/package.json')), 'model');
  const json = JSON.parse(fs.readFileSync(path.join(dir, 'model.json')));
  const weights = json.weightsManifest.flatMap((g) => g.paths.map((p) => fs.readFileSync(path.join(dir, p))));
  const buffer = Buffer.concat(weights);
  const specs = json.weightsManifest.flatMap((g) => g.weights);
  return tf.loadGraphModel(tf.io.fromMemory({
    modelTopology: json.modelTopology, weightSpecs: specs,
    weightData: buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + buffer.length),
    format: json.format, generatedBy: json.generatedBy, convertedBy: json.convertedBy,
  }));
}

async function main() {
  const [input, output] = process.argv.slice(2);
  const raw = fs.readFileSync(input);
  const audio = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
  const model = new BasicPitch(loadModel());
  const frames = [];
  const onsets = [];
  await model.evaluateModel(audio, (f, o) => { frames.push(...f); onsets.push(...o); }, () => {});
  const notes = noteFramesToTime(outputToNotesPoly(frames, onsets, 0.5, 0.3, 5));
  fs.writeFileSync(output, JSON.stringify(notes.map((n) => [n.startTimeSeconds,
    n.startTimeSeconds + n.durationSeconds, n.pitchMidi])));
}

main();
