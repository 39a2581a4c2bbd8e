# Shapes for the model builders, made in the game's coordinates (metres, x right, y up, z forward,
# as the scene files give them) and stored in Blender's Z-up frame, so that the glTF exporter's
# Y-up conversion hands the game back exactly the numbers written here.
import math

import bmesh
import bpy


def to_blender(p):
    x, y, z = p
    return (x, -z, y)


def rotate_y(p, degrees):
    """The engine's yaw: +90 degrees turns +x into -z."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    x, y, z = p
    return (c * x + s * z, y, -s * x + c * z)


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


class Material:
    def __init__(self, name, colour, emissive=None, image=None, double_sided=False,
                 roughness=0.7, metallic=0.0):
        self.name = name
        self.colour = colour
        self.emissive = emissive
        self.image = image
        self.double_sided = double_sided
        self.roughness = roughness
        self.metallic = metallic

    def blender(self):
        made = bpy.data.materials.get(self.name)
        if made:
            return made
        m = bpy.data.materials.new(self.name)
        m.use_nodes = True
        m.use_backface_culling = not self.double_sided
        bsdf = m.node_tree.nodes["Principled BSDF"]
        bsdf.inputs["Base Color"].default_value = (*self.colour, 1.0)
        bsdf.inputs["Roughness"].default_value = self.roughness
        bsdf.inputs["Metallic"].default_value = self.metallic
        bsdf.inputs["Specular"].default_value = 0.5
        if self.emissive:
            bsdf.inputs["Emission"].default_value = (*self.emissive, 1.0)
            bsdf.inputs["Emission Strength"].default_value = 1.0
        if self.image:
            tex = m.node_tree.nodes.new("ShaderNodeTexImage")
            tex.image = self.image
            tex.interpolation = "Linear"
            tex.extension = "REPEAT"
            m.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
        return m


class Builder:
    """One mesh of many parts. `frame` maps a point from where it is modelled to where the mesh
    keeps it (a part drawn in a scaled object's frame divides by that scale); `weigh` gives a
    skinned mesh's joint weights for a point where it is modelled."""

    def __init__(self, name, frame=None, weigh=None, groups=()):
        self.name = name
        self.bm = bmesh.new()
        self.materials = []
        self.frame = frame or (lambda p: p)
        self.weigh = weigh
        self.groups = list(groups)
        self.uv = self.bm.loops.layers.uv.verify()
        self.deform = self.bm.verts.layers.deform.verify() if weigh else None
        self.has_uv = False
        # Faces meeting at a sharper angle than this keep a hard edge.
        self.auto_smooth = 60

    def _mat(self, material):
        names = [m.name for m in self.materials]
        if material.name not in names:
            self.materials.append(material)
            names.append(material.name)
        return names.index(material.name)

    def _verts(self, points, weigh):
        vs = []
        w = weigh or self.weigh
        for p in points:
            v = self.bm.verts.new(to_blender(self.frame(p)))
            if w:
                for joint, weight in w(p).items():
                    v[self.deform][self.groups.index(joint)] = weight
            vs.append(v)
        return vs

    def faces(self, points, faces, material, smooth=True, uvs=None, weigh=None, fix=True):
        vs = self._verts(points, weigh)
        made = []
        index = self._mat(material)
        for k, f in enumerate(faces):
            face = self.bm.faces.new([vs[i] for i in f])
            face.material_index = index
            face.smooth = smooth
            if uvs:
                self.has_uv = True
                for loop, i in zip(face.loops, f):
                    loop[self.uv].uv = uvs[i]
            made.append(face)
        if fix:
            bmesh.ops.recalc_face_normals(self.bm, faces=made)
        return made

    def hull(self, points, material, smooth=False, weigh=None):
        vs = self._verts(points, weigh)
        out = bmesh.ops.convex_hull(self.bm, input=vs)
        made = [g for g in out["geom"] if isinstance(g, bmesh.types.BMFace)]
        # Points inside the hull are left over: drop them.
        for g in out["geom_interior"] + out["geom_unused"]:
            if isinstance(g, bmesh.types.BMVert) and g.is_valid:
                self.bm.verts.remove(g)
        index = self._mat(material)
        for f in made:
            f.material_index = index
            f.smooth = smooth
        bmesh.ops.recalc_face_normals(self.bm, faces=made)
        return made

    def loft(self, rings, material, cap0=True, cap1=True, smooth=True, weigh=None):
        """Rings of equal length joined in order; the ends closed by a fan to their centre."""
        n = len(rings[0])
        pts = [p for ring in rings for p in ring]
        faces = []
        for i in range(len(rings) - 1):
            for j in range(n):
                a, b = i * n + j, i * n + (j + 1) % n
                faces.append((a, b, b + n, a + n))
        for cap, ring_index in ((cap0, 0), (cap1, len(rings) - 1)):
            if not cap:
                continue
            ring = rings[ring_index]
            centre = scale(tuple(map(sum, zip(*ring))), 1.0 / n)
            pts.append(centre)
            c = len(pts) - 1
            for j in range(n):
                faces.append((ring_index * n + j, ring_index * n + (j + 1) % n, c))
        return self.faces(pts, faces, material, smooth, weigh=weigh)

    def ellipsoid(self, centre, radii, material, segments=16, rings=10, shape=None, smooth=True,
                  weigh=None):
        """A latitude-longitude ellipsoid; `shape(u, v, point)` may move each point (u round the
        y axis from +z, v from the bottom pole)."""
        pts = []
        for r in range(1, rings):
            v = r / rings
            phi = v * math.pi
            ring = []
            for s in range(segments):
                u = s / segments
                th = u * 2 * math.pi
                d = (math.sin(phi) * math.sin(th), -math.cos(phi), math.sin(phi) * math.cos(th))
                p = add(centre, (d[0] * radii[0], d[1] * radii[1], d[2] * radii[2]))
                ring.append(shape(u, v, p) if shape else p)
            pts.append(ring)
        bottom = add(centre, (0, -radii[1], 0))
        top = add(centre, (0, radii[1], 0))
        if shape:
            bottom, top = shape(0, 0, bottom), shape(0, 1, top)
        flat = [p for ring in pts for p in ring]
        flat += [bottom, top]
        nb, nt = len(flat) - 2, len(flat) - 1
        faces = []
        n = segments
        for i in range(len(pts) - 1):
            for j in range(n):
                a, b = i * n + j, i * n + (j + 1) % n
                faces.append((a, b, b + n, a + n))
        last = (len(pts) - 1) * n
        for j in range(n):
            faces.append((j, nb, (j + 1) % n))
            faces.append((last + j, last + (j + 1) % n, nt))
        return self.faces(flat, faces, material, smooth, weigh=weigh)

    def box(self, centre, size, material, bevel=0.0, yaw=0.0, weigh=None):
        hx, hy, hz = (s / 2 for s in size)
        pts = []
        for sx in (-1, 1):
            for sy in (-1, 1):
                for sz in (-1, 1):
                    if bevel <= 0:
                        pts.append((sx * hx, sy * hy, sz * hz))
                        continue
                    b = min(bevel, hx * 0.9, hy * 0.9, hz * 0.9)
                    pts += [(sx * (hx - b), sy * hy, sz * (hz - b)),
                            (sx * hx, sy * (hy - b), sz * (hz - b)),
                            (sx * (hx - b), sy * (hy - b), sz * hz)]
        pts = [add(centre, rotate_y(p, yaw)) for p in pts]
        return self.hull(pts, material, weigh=weigh)

    def cylinder(self, a, b, radius, material, segments=12, radius_b=None, smooth=True,
                 weigh=None):
        """A round bar from a to b (its sides smooth, its ends flat)."""
        rb = radius if radius_b is None else radius_b
        u, v = frame_of(sub(b, a))
        rings = []
        for c, r in ((a, radius), (b, rb)):
            rings.append([add(c, add(scale(u, r * math.cos(t)), scale(v, r * math.sin(t))))
                          for t in angles(segments)])
        made = self.loft(rings, material, smooth=smooth, weigh=weigh)
        # The caps stay flat: only the side faces are smooth.
        for f in made:
            if len(f.verts) == 3:
                f.smooth = False
        return made

    def tube(self, path, radii, material, segments=10, squash=(1.0, 1.0), smooth=True,
             weigh=None, cap0=True, cap1=True, up=(0, 1, 0)):
        """Rings round a path of points, each of its own radius; `squash` stretches the rings
        across the path (first the side axis, then the other)."""
        rings = []
        for i, c in enumerate(path):
            d = sub(path[min(i + 1, len(path) - 1)], path[max(i - 1, 0)])
            u, v = frame_of(d, up)
            r = radii[i]
            rings.append([add(c, add(scale(u, r * squash[0] * math.cos(t)),
                                     scale(v, r * squash[1] * math.sin(t))))
                          for t in angles(segments)])
        return self.loft(rings, material, cap0=cap0, cap1=cap1, smooth=smooth, weigh=weigh)

    def triangles(self):
        return sum(len(f.verts) - 2 for f in self.bm.faces)

    def object(self, name=None, auto_smooth=None):
        me = bpy.data.meshes.new(name or self.name)
        if not self.has_uv:
            self.bm.loops.layers.uv.remove(self.uv)
        self.bm.to_mesh(me)
        self.bm.free()
        for m in self.materials:
            me.materials.append(m.blender())
        me.use_auto_smooth = True
        me.auto_smooth_angle = math.radians(auto_smooth or self.auto_smooth)
        ob = bpy.data.objects.new(name or self.name, me)
        for g in self.groups:
            ob.vertex_groups.new(name=g)
        bpy.context.scene.collection.objects.link(ob)
        return ob


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def norm(a):
    length = math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)
    return scale(a, 1.0 / length) if length > 1e-12 else (0.0, 1.0, 0.0)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def frame_of(direction, up=(0, 1, 0)):
    """Two unit axes across a direction: the first as near to `up` x direction as it can be."""
    d = norm(direction)
    ref = up if abs(sum(x * y for x, y in zip(d, up))) < 0.95 else (1, 0, 0)
    u = norm(cross(ref, d))
    v = norm(cross(d, u))
    return u, v


def angles(n):
    return [2 * math.pi * i / n for i in range(n)]


def place(obj, position=(0, 0, 0), euler=(0, 0, 0), size=(1, 1, 1)):
    """Puts a Blender object where the scene has its object (the engine's Euler: z, then x, then
    y), so the file reads as the scene does in any glTF viewer."""
    obj.location = to_blender(position)
    qy = axis_quat((0, 1, 0), euler[1])
    qx = axis_quat((1, 0, 0), euler[0])
    qz = axis_quat((0, 0, 1), euler[2])
    w, x, y, z = quat_mul(quat_mul(qy, qx), qz)
    obj.rotation_mode = "QUATERNION"
    obj.rotation_quaternion = (w, x, -z, y)
    obj.scale = (size[0], size[2], size[1])


def axis_quat(axis, degrees):
    h = math.radians(degrees) / 2
    s = math.sin(h)
    return (math.cos(h), axis[0] * s, axis[1] * s, axis[2] * s)


def quat_mul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)
