# The turrets, their armour plates and the extra gun. Each part is modelled at its true size in
# its template's frame and stored in the frame of the object it stands for (the engine draws a
# part with that object's world matrix, its scale included), so a base the game widens at random
# widens with it.
import math

from meshkit import Builder, Material, add, angles, scale, sub

METAL_DARK = (0.2, 0.19, 0.23)
HAZARD = (0.92, 0.74, 0.18)
BOLT = (0.26, 0.27, 0.3)


def child(template, name):
    for c in template.get("children", []):
        if c["name"] == name:
            return c
    raise SystemExit(f"template {template['name']} has no child {name}")


def mesh_colour(node):
    for c in node.get("components", []):
        if c.get("type") == "MeshRenderer":
            return tuple(c["colour"][:3])
    raise SystemExit(f"{node['name']} has no mesh")


def frame_of_object(node, parent_at=(0, 0, 0)):
    """Maps a point in the parent's frame into an unturned child's frame (its scale divided)."""
    if any(abs(r) > 1e-9 for r in node.get("rotation", [0, 0, 0])):
        raise SystemExit(f"{node['name']} is turned; its part expects it square")
    at = add(parent_at, tuple(node.get("position", [0, 0, 0])))
    s = tuple(node.get("scale", [1, 1, 1]))
    return lambda p: tuple((p[i] - at[i]) / s[i] for i in range(3))


def prism(b, centre_y0, centre_y1, radius, material, sides=8, phase=None, at=(0, 0)):
    """An upright prism whose flats lie `radius` from its axis."""
    phase = math.pi / sides if phase is None else phase
    r = radius / math.cos(math.pi / sides)
    pts = []
    for y in (centre_y0, centre_y1):
        for t in angles(sides):
            pts.append((at[0] + r * math.sin(t + phase), y, at[1] + r * math.cos(t + phase)))
    return b.hull(pts, material)


def frustum(b, y0, y1, r0, r1, material, sides=8):
    """An upright octagon (or other prism) whose flats lie r0 from its axis at y0 and r1 at y1."""
    phase = math.pi / sides
    pts = []
    for y, radius in ((y0, r0), (y1, r1)):
        r = radius / math.cos(math.pi / sides)
        for t in angles(sides):
            pts.append((r * math.sin(t + phase), y, r * math.cos(t + phase)))
    return b.hull(pts, material)


def base(b, bottom, top, half, body, trim, cup=True):
    """The turret's column: an octagon with ribs, dark bands, a hazard ring, a collar and (where
    the gun ball sits straight on it) the cup it sits in."""
    band = Material("Bands", METAL_DARK, roughness=0.5)
    hazard = Material("Hazard", HAZARD, roughness=0.5)
    prism(b, bottom - 0.05, top - 0.2, half, body)
    y = top - 0.32
    while y > bottom + 0.2:
        prism(b, y - 0.05, y + 0.05, half + 0.025, band)
        y -= 0.75
    for t in (0, 90, 180, 270):
        a = math.radians(t)
        c = (math.sin(a) * (half + 0.02), math.cos(a) * (half + 0.02))
        b.box((c[0], (bottom + top - 0.3) / 2, c[1]), (0.12, top - bottom - 0.3, 0.12), trim,
              yaw=t)
    prism(b, top - 0.28, top - 0.2, half + 0.03, hazard)
    prism(b, top - 0.2, top - 0.04, half + 0.08, band)
    prism(b, top - 0.04, top, half + 0.02, body)
    if cup:
        b.cylinder((0, top - 0.02, 0), (0, top + 0.1, 0), 0.31, band, segments=20, radius_b=0.27)
    # Vents under the collar, between the ribs.
    for t in (45, 135, 225, 315):
        a = math.radians(t)
        r = half / math.cos(math.pi / 8) * math.cos(math.pi / 8) + 0.005
        b.box((math.sin(a) * r, top - 0.55, math.cos(a) * r), (0.2, 0.22, 0.03), band, yaw=t)


def gun_ball(b, k, ball_colour, barrel_colour, eye_colour):
    """The aiming head at scale k (1 for the turret's 0.8 m ball), in the gun object's frame."""
    red = Material("Gun ball", ball_colour, roughness=0.35)
    steel = Material("Barrel", barrel_colour, roughness=0.35, metallic=0.6)
    eye = Material("Eye", eye_colour, emissive=eye_colour, roughness=0.2)
    band = Material("Bands", METAL_DARK, roughness=0.5)
    bore = Material("Bore", (0.02, 0.02, 0.02), roughness=0.9)
    r = 0.4 * k
    b.ellipsoid((0, 0, 0), (r, r, r), red, 24, 14)
    b.tube([(0, -0.035 * k, 0), (0, 0.035 * k, 0)], [r * 1.02, r * 1.02], band, segments=24)
    # Barrel: a collar at the ball, the tube, a muzzle brake, the dark bore.
    b.cylinder((0, 0, 0.3 * k), (0, 0, 0.42 * k), 0.15 * k, band, segments=16)
    b.cylinder((0, 0, 0.4 * k), (0, 0, 0.8 * k), 0.1 * k, steel, segments=16, radius_b=0.09 * k)
    b.cylinder((0, 0, 0.78 * k), (0, 0, 0.9 * k), 0.125 * k, steel, segments=16)
    b.cylinder((0, 0, 0.895 * k), (0, 0, 0.905 * k), 0.065 * k, bore, segments=12)
    # The eye, in a dark socket on the ball's face, looking where the barrel points.
    d = (0, 0.22, 0.3)
    length = math.sqrt(sum(x * x for x in d))
    u = scale(d, 1 / length)
    b.cylinder(scale(u, 0.3 * k), scale(u, 0.43 * k), 0.12 * k, band, segments=16,
               radius_b=0.11 * k)
    b.ellipsoid(scale(d, k), (0.1 * k, 0.1 * k, 0.1 * k), eye, 14, 8)
    # Cheek plates on both sides.
    for s in (-1, 1):
        b.box((s * 0.37 * k, 0, -0.02 * k), (0.1 * k, 0.28 * k, 0.34 * k), band, bevel=0.03 * k)


def turret(template, out_name):
    """A turret (the play scene's, or the title's short one): its base and its gun ball."""
    cube = child(template, "EnemyCube")
    gun = child(template, "GunBall")
    body = Material("Body", mesh_colour(cube), roughness=0.55)
    trim = Material("Ribs", tuple(min(1, c * 1.35) for c in mesh_colour(cube)), roughness=0.5)
    cy = cube["position"][1]
    hy = cube["scale"][1] / 2
    half = cube["scale"][0] / 2
    b = Builder("EnemyCube", frame=frame_of_object(cube))
    steps = [c for c in template.get("children", []) if c["name"] in ("Neck", "Stem", "Post")]
    # A column that reaches down past the primitive's bottom a little, so a turret risen to its
    # lowest height still stands in the ground.
    base(b, cy - hy - 0.05, cy + hy, half, body, trim, cup=not steps)
    parts = [b]
    if steps:
        ball_bottom = gun["position"][1] - child(gun, "Ball")["scale"][1] / 2
        parts += body_steps(template, cy + hy, ball_bottom)
    # The ball's size sets the whole gun's (its collider, not the drawing, is what shots meet).
    parts.append(gun_part(template, gun, child(gun, "Ball")["scale"][0] / 0.8))
    return parts


def body_steps(template, column_top, ball_bottom):
    """The stepped body between the column and the gun ball (Neck, Stem, Post): each part in its
    own object's frame, each seated on the one below, so the column, the steps and the ball read
    as one machine."""
    neck, stem, post = (child(template, n) for n in ("Neck", "Stem", "Post"))
    body = Material("Body", mesh_colour(neck), roughness=0.55)
    trim = Material("Ribs", tuple(min(1, c * 1.35) for c in mesh_colour(neck)), roughness=0.5)
    band = Material("Bands", METAL_DARK, roughness=0.5)
    steel = Material("Shaft", (0.55, 0.56, 0.6), roughness=0.3, metallic=0.7)
    hazard = Material("Hazard", HAZARD, roughness=0.5)

    def span(node):
        y, h = node["position"][1], node["scale"][1] / 2
        return y - h, y + h, node["scale"][0] / 2

    n0, n1, nh = span(neck)
    s0, s1, sh = span(stem)
    _, _, ph = span(post)
    if abs(n0 - column_top) > 1e-6 or abs(s0 - n1) > 1e-6:
        raise SystemExit(f"{template['name']}: its column, Neck and Stem do not stack")

    # The neck: a tapered octagon on the column's collar, a dark band and a shoulder up to the
    # stem.
    nb = Builder("Neck", frame=frame_of_object(neck))
    frustum(nb, n0, n1 - 0.1, nh - 0.01, nh - 0.05, body)
    frustum(nb, n0 + 0.18, n0 + 0.26, nh + 0.005, nh - 0.005, band)
    frustum(nb, n1 - 0.1, n1, nh - 0.05, sh + 0.04, trim)

    # The stem: a round column with a dark ring, and a hazard band under its cap.
    sb = Builder("Stem", frame=frame_of_object(stem))
    sb.cylinder((0, s0 - 0.02, 0), (0, s1, 0), sh - 0.02, body, segments=12)
    sb.cylinder((0, s0 + 0.08, 0), (0, s0 + 0.13, 0), sh, band, segments=12)
    sb.cylinder((0, s1 - 0.1, 0), (0, s1 - 0.05, 0), sh - 0.01, hazard, segments=12)
    sb.cylinder((0, s1 - 0.05, 0), (0, s1 + 0.03, 0), sh, band, segments=12, radius_b=ph + 0.03)

    # The post: a steel shaft up from the stem's cap into the bearing the ball turns on.
    pb = Builder("Post", frame=frame_of_object(post))
    pb.cylinder((0, s1, 0), (0, ball_bottom - 0.05, 0), ph * 0.8, steel, segments=10)
    pb.cylinder((0, ball_bottom - 0.06, 0), (0, ball_bottom + 0.012, 0), ph + 0.06, band,
                segments=12, radius_b=ph + 0.04)
    return [nb, sb, pb]


def gun_part(template, gun, k):
    ball = child(gun, "Ball")
    barrel = child(gun, "Barrel")
    eye = child(gun, "Eye")
    if abs(ball["scale"][0] - 0.8 * k) > 1e-6:
        raise SystemExit(f"{template['name']}'s ball is not {0.8 * k} across")
    g = Builder("GunBall", frame=frame_of_object({"name": "GunBall"}, (0, 0, 0)))
    gun_ball(g, k, mesh_colour(ball), mesh_colour(barrel), mesh_colour(eye))
    return g


def extra_gun(template):
    """The gun that rides on a turret's side: its arm (EnemyCube), the strut down to the ground
    (Stand) and a small gun ball."""
    cube = child(template, "EnemyCube")
    stand = child(template, "Stand")
    gun = child(template, "GunBall")
    body = Material("Body", mesh_colour(cube), roughness=0.55)
    band = Material("Bands", METAL_DARK, roughness=0.5)
    hazard = Material("Hazard", HAZARD, roughness=0.5)
    arm = Builder("EnemyCube", frame=frame_of_object(cube))
    cy, hy = cube["position"][1], cube["scale"][1] / 2
    half = cube["scale"][0] / 2
    prism(arm, cy - hy, cy + hy - 0.06, half * 0.92, body)
    prism(arm, cy - hy, cy - hy + 0.1, half + 0.02, band)
    prism(arm, cy + hy - 0.16, cy + hy - 0.1, half * 0.95, hazard)
    arm.cylinder((0, cy + hy - 0.1, 0), (0, cy + hy + 0.02, 0), 0.16, band, segments=16,
                 radius_b=0.13)

    strut = Builder("Stand", frame=frame_of_object(stand))
    sx, sy, sz = stand["position"]
    lx, ly, lz = stand["scale"]
    x0, x1 = sx - lx / 2, sx + lx / 2
    rail = 0.07
    for y in (sy - ly / 2 + rail / 2, sy + ly / 2 - rail / 2):
        for z in (sz - lz / 2 + rail / 2, sz + lz / 2 - rail / 2):
            strut.box(((x0 + x1) / 2, y, z), (lx, rail, rail), body, bevel=0.012)
    # Braces zig-zag between the rails on both faces.
    n = 9
    for face_z in (sz - lz / 2 + rail / 2, sz + lz / 2 - rail / 2):
        for i in range(n):
            xa = x0 + (x1 - x0) * i / n
            xb = x0 + (x1 - x0) * (i + 1) / n
            ya, yb = (sy - ly / 2 + rail, sy + ly / 2 - rail)[::1 if i % 2 == 0 else -1]
            t = 0.022
            pts = []
            for (x, y) in ((xa, ya), (xb, yb)):
                for dx in (-t, t):
                    for dz in (-t, t):
                        pts.append((x + dx, y, face_z + dz))
            strut.hull(pts, band)
    for x in (x0 + 0.04, x1 - 0.04):
        strut.box((x, sy, sz), (0.08, ly, lz), band, bevel=0.015)
    return [arm, strut, gun_part(template, gun, gun["children"][0]["scale"][0] / 0.8)]


def armour(template):
    """A plate bolted upright beside the turret, the same on both faces (the game turns two of
    the four round), with a yellow rim along its top."""
    plate = child(template, "Plate")
    rim = child(template, "Rim")
    steel = Material("Plate", mesh_colour(plate), roughness=0.45, metallic=0.3)
    panel = Material("Panel", tuple(c * 0.82 for c in mesh_colour(plate)), roughness=0.5)
    strap = Material("Straps", METAL_DARK, roughness=0.5)
    bolt = Material("Bolts", BOLT, roughness=0.3, metallic=0.7)
    top = Material("Rim", mesh_colour(rim), roughness=0.45)
    b = Builder("EnemyArmor")
    px, py, pz = plate["position"]
    sx, sy, sz = plate["scale"]
    b.box((px, py, pz), (sx, sy, sz), steel, bevel=0.03)
    b.box((px, py + 0.1, pz), (sx + 0.04, sy - 0.7, sz - 0.3), panel, bevel=0.02)
    rx, ry, rz = rim["position"]
    b.box((rx, ry, rz), tuple(rim["scale"]), top, bevel=0.025)
    for y in (py + sy / 2 - 0.45, py, py - sy / 2 + 0.5):
        b.box((px, y, pz), (sx + 0.07, 0.14, sz + 0.04), strap, bevel=0.015)
        for z in (-0.38, 0.0, 0.38):
            for s in (-1, 1):
                x = px + s * ((sx + 0.07) / 2)
                hexagon = []
                for t in angles(6):
                    for dx in (0, s * 0.028):
                        hexagon.append((x + dx, y + 0.034 * math.cos(t), pz + z + 0.034 * math.sin(t)))
                b.hull(hexagon, bolt)
    return [b]
