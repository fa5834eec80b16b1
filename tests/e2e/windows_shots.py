"""Screenshots for the Windows end-to-end scripts: reads the XWD files that
`xwd -root -silent` writes for Xvfb's TrueColor screen (ZPixmap, 24 or 32
bits per pixel) into an array of rows x columns x (red, green, blue)."""
import struct

import numpy as np


def load_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, stride, colours = fields[7], fields[11], fields[12], fields[19]
    masks = fields[14:17]
    offset = header + 12 * colours
    step = bits_per_pixel // 8
    raw = np.frombuffer(data, dtype=np.uint8, count=height * stride, offset=offset).reshape(height, stride)
    raw = raw[:, : width * step].reshape(height, width, step).astype(np.uint32)
    order = range(step) if byte_order == 0 else reversed(range(step))
    value = np.zeros((height, width), dtype=np.uint32)
    for shift, byte in enumerate(order):
        value |= raw[:, :, byte] << (8 * shift)
    out = np.zeros((height, width, 3), dtype=np.uint8)
    for channel, mask in enumerate(masks):
        low = (mask & -mask).bit_length() - 1
        out[:, :, channel] = (value & mask) >> low
    return out
