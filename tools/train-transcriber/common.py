"""What the data maker, the trainer and the evaluation share: the network
layer for layer, the frame times, the files of the data tool."""
import struct

import numpy as np

RATE = 16000
BINS = 1024
BLOCK = 50
KEYS = 88
FIRST_MIDI_KEY = 21
FFT_SIZE = 2048
# The network has no biases: every layer is then linear or a ReLU of a
# linear map, so input a times louder gives logits a times larger and the
# same signs. At a threshold of 0.5 the keys found do not depend on the
# level, and training can scale every block to one mean (BLOCK_MEAN) to
# learn shapes, not levels. The writer folds INPUT_SCALE into the first
# convolution, so a block of the transcriber's unscaled magnitudes with a
# mean of BLOCK_MEAN / INPUT_SCALE (a piano at about -13 dB) gets the
# logits training gave it.
INPUT_SCALE = 16.0
BLOCK_MEAN = 0.8


def normalise_blocks(bx):
    """Every block (batch x frames x bins) scaled to the mean BLOCK_MEAN;
    blocks of digital silence stay 0."""
    mean = bx.mean(axis=(1, 2), keepdims=True)
    return np.where(mean > 0, bx * (BLOCK_MEAN / np.maximum(mean, 1e-30)), 0.0).astype(np.float32)


def read_tool_file(path):
    """(values frames x width float32, hop) of a transcriber-data file."""
    with open(path, "rb") as f:
        head = f.read(16)
        magic, frames, width, hop = struct.unpack("<4I", head)
        if magic != 0x41445254:
            raise ValueError(path + " is no transcriber-data file")
        values = np.fromfile(f, dtype="<f4", count=frames * width)
    return values.reshape(frames, width), hop


def frame_centres(length, frames):
    """Centre of every frame's window in seconds, as the transcriber places
    frame f: one hop in, then f hops and its share of the remainder."""
    hop = length // frames
    rem = length % frames
    f = np.arange(frames, dtype=np.int64)
    start = hop + f * hop + (f * rem) // frames
    return (start + FFT_SIZE // 2) / RATE


def block_starts(frames):
    """The first frame of each block the transcriber evaluates."""
    count = frames // BLOCK + (1 if frames % BLOCK else 0)
    starts = [b * BLOCK for b in range(count)]
    if count and frames > BLOCK:
        starts[-1] = frames - BLOCK - 1
    return starts


def make_net(biases=False):
    import torch

    class Net(torch.nn.Module):
        """Two 3 x 3 convolutions of 16 filters, pooling of 1 x 2, one of
        32, pooling, each frame's 32 x 256 values through 256 and then 88
        linear units; logits out (the sigmoid is the transcriber's). With
        biases only to score a model file trained with them."""

        def __init__(self):
            super().__init__()
            self.c1 = torch.nn.Conv2d(1, 16, 3, padding=1, bias=biases)
            self.c2 = torch.nn.Conv2d(16, 16, 3, padding=1, bias=biases)
            self.c3 = torch.nn.Conv2d(16, 32, 3, padding=1, bias=biases)
            self.l1 = torch.nn.Linear(32 * 256, 256, bias=biases)
            self.l2 = torch.nn.Linear(256, KEYS, bias=biases)

        def forward(self, x):
            # x: batch x frames x 1024 bins
            x = x.unsqueeze(1)
            x = torch.relu(self.c1(x))
            x = torch.relu(self.c2(x))
            x = torch.nn.functional.max_pool2d(x, (1, 2))
            x = torch.relu(self.c3(x))
            x = torch.nn.functional.max_pool2d(x, (1, 2))
            b, c, h, w = x.shape
            # The dense layers as 1 x 1 convolutions over the frames: the
            # same arithmetic, but through the convolution library's own
            # matrix products, not the system's reference BLAS, which made
            # them 90 % of a step.
            x = x.permute(0, 1, 3, 2).reshape(b, c * w, 1, h)
            x = torch.nn.functional.conv2d(x, self.l1.weight.view(-1, c * w, 1, 1), self.l1.bias)
            x = torch.nn.functional.conv2d(x, self.l2.weight.view(KEYS, -1, 1, 1), self.l2.bias)
            return x.reshape(b, KEYS, h).transpose(1, 2)

    return Net()


def dump_weights(net, path):
    """Every weighted node in the transcriber's order: its weights, then its
    bias (0), float32. Convolution node f holds weight[c][dy][dx] in that order;
    the channel-wise node u of the first dense layer reads channel c, column
    k of its frame at c x 256 + k, which is the flattening above."""
    parts = []
    for name, conv in (("c1", net.c1), ("c2", net.c2), ("c3", net.c3)):
        w = conv.weight.detach().double().numpy()
        b = np.zeros(w.shape[0])
        if name == "c1":
            w = w * INPUT_SCALE
        for f in range(w.shape[0]):
            parts.append(w[f].reshape(-1))
            parts.append(b[f : f + 1])
    for lin in (net.l1, net.l2):
        w = lin.weight.detach().double().numpy()
        b = np.zeros(w.shape[0])
        for u in range(w.shape[0]):
            parts.append(w[u])
            parts.append(b[u : u + 1])
    np.concatenate(parts).astype("<f4").tofile(path)


def load_dump(net, path):
    """The inverse of dump_weights: a dump (from transcriber-data
    read-model) into the network, the first convolution back at this
    scale. Biases a dump holds are left out unless the network has them."""
    import torch

    values = np.fromfile(path, dtype="<f4").astype(np.float64)
    at = 0
    with torch.no_grad():
        for name, conv in (("c1", net.c1), ("c2", net.c2), ("c3", net.c3)):
            filters, per = conv.weight.shape[0], conv.weight[0].numel()
            w = np.empty((filters, per))
            b = np.empty(filters)
            for f in range(filters):
                w[f] = values[at : at + per]
                b[f] = values[at + per]
                at += per + 1
            if name == "c1":
                w = w / INPUT_SCALE
            conv.weight.copy_(torch.from_numpy(w.reshape(conv.weight.shape)))
            if conv.bias is not None:
                conv.bias.copy_(torch.from_numpy(b))
        for lin in (net.l1, net.l2):
            units, per = lin.weight.shape
            w = np.empty((units, per))
            b = np.empty(units)
            for u in range(units):
                w[u] = values[at : at + per]
                b[u] = values[at + per]
                at += per + 1
            lin.weight.copy_(torch.from_numpy(w))
            if lin.bias is not None:
                lin.bias.copy_(torch.from_numpy(b))
    if at != values.size:
        raise ValueError("%s holds %d values, the network %d" % (path, values.size, at))
