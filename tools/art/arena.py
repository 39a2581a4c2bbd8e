# The arena: the rocks of its edge, the cover (rocks and crates filling each block's collider),
# a distant skyline and a textured ground. Random choices come from fixed seeds, so every run of
# the script makes the same shapes.
import math
import random
import struct
import zlib

import bmesh
import numpy as np

from meshkit import Builder, Material, add, rotate_y


def icosphere(subdivisions):
    """Unit-radius icosphere points and faces (in the game's frame)."""
    bm = bmesh.new()
    bmesh.ops.create_icosphere(bm, subdivisions=subdivisions, radius=1.0)
    pts = [(v.co.x, v.co.z, -v.co.y) for v in bm.verts]
    faces = [tuple(v.index for v in f.verts) for f in bm.faces]
    bm.free()
    return pts, faces


def rounded_cube(cuts):
    """A cube's surface in a grid of (cuts + 1) squares a side, each point made unit length."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=2.0)
    bmesh.ops.subdivide_edges(bm, edges=bm.edges[:], cuts=cuts, use_grid_fill=True)
    pts = [norm3((v.co.x, v.co.z, -v.co.y)) for v in bm.verts]
    faces = [tuple(v.index for v in f.verts) for f in bm.faces]
    bm.free()
    return pts, faces


def lumps(rng, count, strength):
    return [(norm3((rng.gauss(0, 1), rng.gauss(0, 1), rng.gauss(0, 1))),
             rng.uniform(-strength, strength), rng.uniform(3, 9)) for _ in range(count)]


def bumped(d, bumps):
    r = 1.0
    for axis, amount, sharp in bumps:
        r += amount * max(0.0, d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) ** sharp
    return r


def norm3(a):
    n = math.sqrt(sum(x * x for x in a))
    return tuple(x / n for x in a)


def edge_rock(seed, colour):
    """A rock about 1 m across, centred, for the edge's unit spheres (each rock's scale makes it
    long and low)."""
    rng = random.Random(seed)
    pts, faces = icosphere(3)
    bumps = lumps(rng, 9, 0.22)
    out = []
    for d in pts:
        r = 0.5 * bumped(d, bumps) / 1.08
        out.append((d[0] * r, d[1] * r * (0.92 if d[1] > 0 else 1.0), d[2] * r))
    b = Builder("Rock")
    b.auto_smooth = 35
    b.faces(out, faces, Material("Rock", colour, roughness=0.9), smooth=True)
    return b


def cover_rock(name, size, seed, colour):
    """A boulder filling a block's box: a rounded box, chipped, standing a little into the
    ground so no gap shows under it."""
    rng = random.Random(seed)
    pts, faces = rounded_cube(3)
    bumps = lumps(rng, 14, 0.16)
    hx, hy, hz = (s / 2 for s in size)
    out = []
    for d in pts:
        e = 0.55
        p = [math.copysign(abs(c) ** e, c) for c in d]
        # Chipped faces: the radius steps a little with direction.
        k = bumped(d, bumps) / 1.06 * rng.uniform(0.93, 1.03)
        x, y, z = p[0] * hx * k, p[1] * hy * k, p[2] * hz * k
        y = max(y, -hy - 0.06)
        if d[1] < -0.6:
            y = -hy - 0.06
        out.append((x, y, z))
    b = Builder(name)
    b.auto_smooth = 15
    b.faces(out, faces, Material("Cover rock", colour, roughness=0.9), smooth=True)
    return b


def crate(b, centre, size, yaw, wood, frame, metal):
    """A wooden crate: planked sides, a frame of beams round every edge, a brace across each
    side, iron corners."""
    sx, sy, sz = size
    t = min(0.14, min(size) * 0.08)

    def at(p):
        return add(centre, rotate_y(p, yaw))

    b.box(centre, (sx - 0.04, sy - 0.04, sz - 0.04), wood, yaw=yaw)
    # Planks: shallow grooves as slats proud of the sides.
    n = max(2, round(sy / 0.35))
    for i in range(n):
        y = -sy / 2 + t + (sy - 2 * t) * (i + 0.5) / n
        h = (sy - 2 * t) / n * 0.86
        b.box(at((0, y, 0)), (sx - 0.01, h, sz - 0.01), wood, yaw=yaw)
    for ax in range(3):
        for s1 in (-1, 1):
            for s2 in (-1, 1):
                p = [0.0, 0.0, 0.0]
                dims = [t, t, t]
                dims[ax] = size[ax]
                others = [i for i in range(3) if i != ax]
                p[others[0]] = s1 * (size[others[0]] / 2 - t / 2)
                p[others[1]] = s2 * (size[others[1]] / 2 - t / 2)
                b.box(at(tuple(p)), tuple(dims), frame, yaw=yaw)
    for sxs in (-1, 1):
        for sys in (-1, 1):
            for szs in (-1, 1):
                c = (sxs * (sx / 2 - t * 0.3), sys * (sy / 2 - t * 0.3), szs * (sz / 2 - t * 0.3))
                b.box(at(c), (t * 0.9, t * 0.9, t * 0.9), metal, yaw=yaw)
    # A brace from corner to corner on each side face.
    for axis, half_w, w_axis in ((2, sz / 2, 0), (2, -sz / 2, 0), (0, sx / 2, 2), (0, -sx / 2, 2)):
        span = size[w_axis] / 2 - t
        rise = sy / 2 - t
        pts = []
        for u, v in ((-span, -rise), (span, rise)):
            for du in (-t * 0.4, t * 0.4):
                for dn in (-0.015, 0.03):
                    p = [0.0, v, 0.0]
                    p[w_axis] = u + du
                    p[axis] = half_w + (dn if half_w > 0 else -dn)
                    pts.append(at(tuple(p)))
        b.hull(pts, frame)


def cover_crates(name, size, stacked, wood, frame, metal):
    b = Builder(name)
    sx, sy, sz = size
    if stacked:
        low = sy * 0.55
        crate(b, (0, -sy / 2 + low / 2, 0), (sx, low, sz), 0, wood, frame, metal)
        # The top crate is smaller and turned a little, inside the block's own box.
        k = 0.78
        crate(b, (0, -sy / 2 + low + (sy - low) / 2, 0), (sx * k, sy - low, sz * k), 9, wood,
              frame, metal)
    else:
        crate(b, (0, 0, 0), size, 0, wood, frame, metal)
    return b


def skyline(name):
    """Two rings far out: green hills, and blue mountains behind them with snow on the high
    peaks. Both face the arena; fog takes most of their colour."""
    rng = random.Random(23)
    b = Builder(name)
    hills = Material("Hills", (0.4, 0.55, 0.43), double_sided=True, roughness=1)
    mountains = Material("Mountains", (0.5, 0.58, 0.72), double_sided=True, roughness=1)
    snow = Material("Snow", (0.93, 0.95, 0.98), double_sided=True, roughness=1)

    def ridge(n, waves):
        phases = [(rng.uniform(0, 2 * math.pi), k, a) for k, a in waves]
        return [sum(a * (0.5 + 0.5 * math.sin(k * 2 * math.pi * i / n + ph))
                    for ph, k, a in phases) for i in range(n)]

    for radius, n, base, waves, mat, snow_line in (
            (105, 96, 2.0, ((3, 2.5), (7, 2.0), (17, 1.0)), hills, None),
            (140, 120, 7.0, ((2, 7.0), (5, 6.0), (11, 4.0), (23, 2.0)), mountains, 19.0)):
        heights = [base + h for h in ridge(n, waves)]
        # Jagged crests: every other point a little higher.
        heights = [h * rng.uniform(0.88, 1.12) for h in heights]
        pts, faces, mats = [], [], []
        for i in range(n):
            a = 2 * math.pi * i / n
            s, c = math.sin(a), math.cos(a)
            h = heights[i]
            for y, lean in ((-2.0, 0.0), (h * 0.72, 0.16), (h, 0.3)):
                r = radius - lean * h
                pts.append((s * r, y, c * r))
        for i in range(n):
            j = (i + 1) % n
            for row in range(2):
                f = (i * 3 + row, j * 3 + row, j * 3 + row + 1, i * 3 + row + 1)
                high = snow_line and row == 1 and max(heights[i], heights[j]) > snow_line
                (mats.append(snow) if high else mats.append(mat))
                faces.append(f)
        for m in (mat, snow):
            sel = [f for f, mm in zip(faces, mats) if mm is m]
            if sel:
                b.faces(pts, sel, m, smooth=False, fix=False)
    return b


def ground(name, image, half=200.0, cells=10, tile=8.0):
    """A flat square under the whole play area and beyond, its texture repeating every `tile`
    metres."""
    b = Builder(name)
    mat = Material("Ground", (1.0, 1.0, 1.0), image=image, roughness=1)
    pts, uvs, faces = [], [], []
    for i in range(cells + 1):
        for j in range(cells + 1):
            x = -half + 2 * half * j / cells
            z = -half + 2 * half * i / cells
            pts.append((x, 0.0, z))
            uvs.append((x / tile, z / tile))
    for i in range(cells):
        for j in range(cells):
            a = i * (cells + 1) + j
            faces.append((a, a + cells + 1, a + cells + 2, a + 1))
    made = b.faces(pts, faces, mat, smooth=False, uvs=uvs, fix=False)
    for f in made:
        f.normal_update()
        if f.normal.z < 0:  # up in Blender's frame
            f.normal_flip()
    return b


def tileable_noise(rng, size, cells):
    """Value noise that wraps at the edges, smoothly interpolated."""
    grid = rng.random((cells, cells))
    t = np.arange(size) * cells / size
    i0 = np.floor(t).astype(int)
    f = t - i0
    f = f * f * (3 - 2 * f)
    i1 = (i0 + 1) % cells
    a = grid[np.ix_(i0, i0)]
    b_ = grid[np.ix_(i0, i1)]
    c = grid[np.ix_(i1, i0)]
    d = grid[np.ix_(i1, i1)]
    fx = f[None, :]
    fy = f[:, None]
    return (a * (1 - fx) + b_ * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def ground_texture(path, colour_a, colour_b, lines, size=512):
    """Grass in tufts and patches round the arena's own ground colours, with a few pebbles and
    bare spots, written as an indexed PNG of 16 colours (small to ship, it repeats well)."""
    rng = np.random.default_rng(2323)
    n = (0.5 * tileable_noise(rng, size, 4) + 0.3 * tileable_noise(rng, size, 16)
         + 0.2 * tileable_noise(rng, size, 64))
    blades = tileable_noise(rng, size, 128)
    n = (n - n.min()) / (n.max() - n.min())
    g = 0.75 * n + 0.25 * blades
    bare = tileable_noise(rng, size, 8)
    pebbles = tileable_noise(rng, size, 96)
    a, bcol, ln = np.array(colour_a), np.array(colour_b), np.array(lines)
    dark = ln * 0.92
    light = a * 1.08
    palette = [dark + (light - dark) * k / 11 for k in range(12)]
    palette += [np.array((0.5, 0.55, 0.36)), np.array((0.56, 0.57, 0.4)),
                np.array((0.66, 0.64, 0.6)), np.array((0.45, 0.43, 0.4))]
    idx = np.clip((g * 12).astype(int), 0, 11)
    earth = (bare > 0.84) & (pebbles + 0.4 * blades > 0.55)
    idx = np.where(earth, np.where(blades > 0.5, 12, 13), idx)
    stone = pebbles > 0.93
    idx = np.where(stone, np.where(blades > 0.6, 14, 15), idx)
    del bcol
    write_indexed_png(path, idx.astype(np.uint8), palette)


def write_indexed_png(path, indices, palette):
    h, w = indices.shape
    raw = b"".join(b"\x00" + indices[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    plte = b"".join(bytes(int(round(min(1, max(0, c)) * 255)) for c in p) for p in palette)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0))
           + chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)
