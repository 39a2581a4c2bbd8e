# Zorvi: a young woman in a fighting suit, skinned to the scene's own joints. Sizes follow the
# joints (the scene's rest pose: standing, arms down, facing +z); colours follow the primitive
# figure's, so she reads against the ground as before, with orange trim added for the eye.
import math

import bpy

from meshkit import Builder, Material, add, smoothstep

# Joints as the clip set names them, in skin order.
JOINTS = ["PelvisRoot", "Hips", "Spine", "Chest", "Head", "Arm_L", "Elbow_L", "Arm_R", "Elbow_R",
          "Leg_L", "Knee_L", "Foot_L", "Leg_R", "Knee_R", "Foot_R"]

ORANGE = (0.96, 0.55, 0.16)
DARK = (0.08, 0.09, 0.12)


def rest_pose(bind_joints):
    """Each joint's parent and its position in the owner's frame at rest, from the scene's
    BindJoints subtree. Every joint's rotation there is zero (checked)."""
    out = {}

    def walk(node, parent, at):
        name = node.get("name")
        p = node.get("position", [0, 0, 0])
        here = (at[0] + p[0], at[1] + p[1], at[2] + p[2])
        if any(abs(r) > 1e-9 for r in node.get("rotation", [0, 0, 0])):
            raise SystemExit(f"joint {name} is turned at rest; the model expects none")
        if name in JOINTS:
            out[name] = (parent, here, tuple(p))
            parent = name
        for c in node.get("children", []):
            walk(c, parent, here)

    walk(bind_joints, None, tuple(bind_joints.get("position", [0, 0, 0])))
    missing = [j for j in JOINTS if j not in out]
    if missing:
        raise SystemExit(f"the scene's joints lack {missing}")
    return out


def colours(bind_joints):
    """The primitive figure's colours by the joint its mesh hangs under."""
    found = {}

    def walk(node, joint):
        if node.get("name") in JOINTS:
            joint = node["name"]
        for c in node.get("components", []):
            if c.get("type") == "MeshRenderer":
                found.setdefault((joint, node["name"]), tuple(c["colour"][:3]))
        for ch in node.get("children", []):
            walk(ch, joint)

    walk(bind_joints, None)
    return found


def build(bind_joints):
    J = rest_pose(bind_joints)
    pos = {k: v[1] for k, v in J.items()}
    col = colours(bind_joints)
    suit = Material("Suit", col[("Spine", "Mesh")], roughness=0.5)
    legs = Material("Suit dark", col[("Leg_L", "Mesh")], roughness=0.5)
    skin = Material("Skin", col[("Head", "Mesh")], roughness=0.8)
    hair = Material("Hair", col[("Head", "Hair")], roughness=0.6)
    boots = Material("Boots", col[("Foot_L", "Mesh")], roughness=0.4)
    trim = Material("Trim", ORANGE, roughness=0.4)
    dark = Material("Dark", DARK, roughness=0.5)
    white = Material("Eye white", (0.97, 0.97, 0.96), roughness=0.3)
    iris = Material("Iris", (0.12, 0.3, 0.42), roughness=0.2)
    lips = Material("Lips", (0.72, 0.36, 0.36), roughness=0.5)

    pelvis, spine, chest, head = pos["Hips"], pos["Spine"], pos["Chest"], pos["Head"]

    def torso_weights(p):
        y = p[1]
        a = smoothstep(spine[1] - 0.05, spine[1] + 0.06, y)
        b = smoothstep(chest[1] - 0.06, chest[1] + 0.05, y)
        c = smoothstep(head[1] - 0.04, head[1] + 0.03, y)
        return clean({"Hips": 1 - a, "Spine": a * (1 - b), "Chest": b * (1 - c), "Head": c})

    def head_weights(_p):
        return {"Head": 1.0}

    def arm_weights(side):
        shoulder, elbow = pos["Arm_" + side], pos["Elbow_" + side]

        def w(p):
            e = smoothstep(elbow[1] + 0.035, elbow[1] - 0.035, p[1])
            c = smoothstep(shoulder[1] + 0.02, shoulder[1] + 0.07, p[1]) * 0.5
            return clean({"Chest": c, "Arm_" + side: (1 - e) * (1 - c), "Elbow_" + side: e})
        return w

    def leg_weights(side):
        hip, knee, foot = pos["Leg_" + side], pos["Knee_" + side], pos["Foot_" + side]

        def w(p):
            y = p[1]
            h = smoothstep(hip[1] - 0.03, pelvis[1] + 0.02, y) * 0.7
            k = smoothstep(knee[1] + 0.04, knee[1] - 0.04, y)
            f = smoothstep(foot[1] + 0.09, foot[1] + 0.02, y)
            return clean({"Hips": h, "Leg_" + side: (1 - k) * (1 - h),
                          "Knee_" + side: k * (1 - f), "Foot_" + side: f})
        return w

    b = Builder("BindJoints", weigh=torso_weights, groups=JOINTS)

    # The torso: rounded cross-sections from the crotch to the neck, the suit's shorts below
    # the waist line. (height, half width, half depth, bust)
    def section(y, hx, hz, bust, n=20):
        ring = []
        for i in range(n):
            t = 2 * math.pi * i / n
            s, c = math.sin(t), math.cos(t)
            # A squarer ellipse reads as a body rather than a tube.
            x = hx * math.copysign(abs(s) ** 0.8, s)
            z = hz * math.copysign(abs(c) ** 0.8, c)
            if c > 0:
                z += bust * c * c * (0.55 + 0.45 * math.cos(2.4 * s) ** 2)
            ring.append((x, y, z))
        return ring

    lower = [(-0.15, 0.10, 0.07, 0), (-0.09, 0.16, 0.094, 0), (-0.02, 0.176, 0.102, 0),
             (0.05, 0.158, 0.094, 0)]
    upper = [(0.05, 0.158, 0.094, 0), (0.13, 0.118, 0.08, 0), (0.21, 0.126, 0.082, 0.0),
             (0.29, 0.14, 0.086, 0.03), (0.35, 0.148, 0.088, 0.052), (0.41, 0.152, 0.086, 0.024),
             (0.46, 0.158, 0.078, 0), (0.50, 0.118, 0.066, 0), (0.53, 0.06, 0.05, 0)]
    b.loft([section(pelvis[1] + y, hx, hz, bu) for y, hx, hz, bu in lower], legs)
    b.loft([section(pelvis[1] + y, hx, hz, bu) for y, hx, hz, bu in upper], suit)
    # Belt and buckle at the waist line, a chest badge, a collar.
    belt_y = pelvis[1] + 0.05
    b.loft([[(x * 1.07, belt_y + dy, z * 1.08 + 0.002) for x, _, z in section(belt_y, 0.155, 0.095, 0)]
            for dy in (-0.022, 0.022)], trim)
    b.box((0, belt_y, 0.105), (0.06, 0.05, 0.02), dark, bevel=0.008)
    badge_y = pelvis[1] + 0.40
    b.hull([(0, badge_y + 0.035, 0.112), (0, badge_y - 0.035, 0.112), (0.03, badge_y, 0.11),
            (-0.03, badge_y, 0.11), (0, badge_y, 0.095)], trim)
    b.tube([(0, head[1] - 0.09, 0), (0, head[1] - 0.06, 0)], [0.07, 0.055], dark, segments=16)
    neck_base = head[1] - 0.08
    b.tube([(0, neck_base, -0.005), (0, head[1] + 0.02, 0.0)], [0.043, 0.04], skin, segments=12)

    # Legs: thighs and shins in the suit, knee guards, then boots.
    for side in ("L", "R"):
        w = leg_weights(side)
        hip, knee, foot = pos["Leg_" + side], pos["Knee_" + side], pos["Foot_" + side]
        x = hip[0]
        out = math.copysign(1, x)
        thigh = [(x - out * 0.008, pelvis[1] - 0.02, 0), (x, hip[1] - 0.06, 0.002),
                 (x, (hip[1] + knee[1]) / 2, 0.004), (x, knee[1] + 0.05, 0.0), (x, knee[1], 0)]
        b.tube(thigh, [0.088, 0.084, 0.071, 0.058, 0.054], legs, segments=14, weigh=w)
        shin = [(x, knee[1], 0), (x, knee[1] - 0.06, -0.004), (x, knee[1] - 0.16, -0.008),
                (x, foot[1] + 0.26, -0.004)]
        b.tube(shin, [0.054, 0.053, 0.05, 0.042], legs, segments=14, weigh=w)
        b.ellipsoid((x, knee[1], 0.045), (0.046, 0.055, 0.03), trim, 10, 6, weigh=w)
        # Boot: a shaft with a cuff, and a foot lofted from heel to toe.
        b.tube([(x, foot[1] + 0.32, -0.006), (x, foot[1] + 0.2, -0.004), (x, foot[1] + 0.06, 0.0)],
               [0.056, 0.052, 0.055], boots, segments=14, weigh=w)
        b.tube([(x, foot[1] + 0.34, -0.006), (x, foot[1] + 0.3, -0.006)], [0.062, 0.062], trim,
               segments=14, weigh=w)
        foot_rings = []
        for z, half_w, top, bottom in ((-0.075, 0.04, 0.1, 0.0), (-0.05, 0.052, 0.11, 0.0),
                                       (0.0, 0.056, 0.1, 0.0), (0.06, 0.055, 0.075, 0.0),
                                       (0.13, 0.05, 0.055, 0.0), (0.175, 0.038, 0.042, 0.004),
                                       (0.195, 0.018, 0.03, 0.008)):
            ring = []
            for i in range(12):
                t = 2 * math.pi * i / 12
                s, c = math.sin(t), math.cos(t)
                yy = (top + bottom) / 2 + (top - bottom) / 2 * math.copysign(abs(c) ** 0.6, c)
                ring.append((x + half_w * math.copysign(abs(s) ** 0.7, s), yy, z))
            foot_rings.append(ring)
        b.loft(foot_rings, boots, weigh=w)
        b.box((x, 0.012, 0.055), (0.116, 0.024, 0.27), dark, bevel=0.01, weigh=w)
        b.box((x, 0.05, 0.12), (0.09, 0.03, 0.05), trim, bevel=0.012, weigh=w)

    # Arms: suit sleeves with shoulder guards, bare forearms, gloves.
    for side in ("L", "R"):
        w = arm_weights(side)
        shoulder, elbow = pos["Arm_" + side], pos["Elbow_" + side]
        x = shoulder[0]
        wrist_y = elbow[1] - 0.25
        b.tube([(x - math.copysign(0.02, x), shoulder[1] + 0.045, 0), (x, shoulder[1], 0),
                (x, (shoulder[1] + elbow[1]) / 2, 0), (x, elbow[1] + 0.02, 0)],
               [0.05, 0.052, 0.045, 0.041], suit, segments=12, weigh=w)
        b.tube([(x, elbow[1] + 0.03, 0), (x, elbow[1] - 0.04, 0.004), (x, elbow[1] - 0.14, 0.004),
                (x, wrist_y, 0)], [0.038, 0.04, 0.035, 0.029], skin, segments=12, weigh=w)
        b.ellipsoid((x + math.copysign(0.012, x), shoulder[1] + 0.035, 0),
                    (0.058, 0.04, 0.058), trim, 12, 8, weigh=w)
        b.tube([(x, wrist_y + 0.04, 0), (x, wrist_y - 0.015, 0)], [0.036, 0.034], dark,
               segments=12, weigh=w)
        # Palm and fingers flat across x, the thumb in front.
        b.ellipsoid((x, wrist_y - 0.045, 0.004), (0.022, 0.048, 0.04), dark, 10, 8, weigh=w)
        b.ellipsoid((x - math.copysign(0.004, x), wrist_y - 0.1, 0.01), (0.018, 0.04, 0.036),
                    dark, 10, 8, weigh=w)
        b.tube([(x, wrist_y - 0.02, 0.03), (x - math.copysign(0.006, x), wrist_y - 0.06, 0.048),
                (x - math.copysign(0.008, x), wrist_y - 0.085, 0.05)], [0.013, 0.012, 0.009],
               dark, segments=8, weigh=w)

    # Head: a rounded skull narrowing to the chin, a face drawn in relief, hair over it.
    hc = add(head, (0, 0.085, 0.004))
    hr = (0.098, 0.116, 0.104)

    def skull(u, v, p):
        jaw = smoothstep(0.55, 0.12, v)
        x = hc[0] + (p[0] - hc[0]) * (1 - 0.3 * jaw)
        z = hc[2] + (p[2] - hc[2]) * (1 - 0.12 * jaw)
        if p[2] > hc[2]:
            z += 0.012 * jaw * math.cos(2 * math.pi * u) ** 2
        return (x, p[1], z)

    b.ellipsoid(hc, hr, skin, 22, 16, shape=skull, weigh=head_weights)

    def on_face(x, dy, lift=0.0):
        """A point on the face's surface at x, hc.y + dy."""
        k = 1 - (x / hr[0]) ** 2 - (dy / hr[1]) ** 2
        z = hc[2] + hr[2] * math.sqrt(max(k, 0.0))
        return (x, hc[1] + dy, z + lift)

    for s in (-1, 1):
        ex = s * 0.038
        e = on_face(ex, 0.0)
        b.ellipsoid(add(e, (0, 0.002, -0.006)), (0.022, 0.026, 0.012), white, 12, 8,
                    weigh=head_weights)
        b.ellipsoid(add(e, (s * 0.002, -0.002, 0.0)), (0.014, 0.019, 0.009), iris, 10, 8,
                    weigh=head_weights)
        b.ellipsoid(add(e, (-s * 0.004, 0.007, 0.007)), (0.0045, 0.0045, 0.003), white, 6, 4,
                    weigh=head_weights)
        brow = [on_face(s * 0.02, 0.036, 0.002), on_face(s * 0.04, 0.042, 0.002),
                on_face(s * 0.058, 0.036, 0.0)]
        b.tube(brow, [0.004, 0.005, 0.003], dark, segments=6, weigh=head_weights)
        b.ellipsoid((s * hr[0] * 0.97, hc[1] - 0.01, hc[2] - 0.01), (0.014, 0.024, 0.018), skin,
                    8, 6, weigh=head_weights)
    b.ellipsoid(on_face(0, -0.028, -0.004), (0.008, 0.013, 0.009), skin, 8, 6,
                weigh=head_weights)
    b.ellipsoid(on_face(0, -0.06, -0.006), (0.017, 0.005, 0.006), lips, 10, 4,
                weigh=head_weights)

    hair_c = add(hc, (0, 0.012, -0.008))

    def hairdo(u, v, p):
        d = [(p[i] - hair_c[i]) / (hr[i] * 1.1) for i in range(3)]
        fringe = 0.38 + 0.07 * math.cos(2 * math.pi * u * 9)
        face = d[2] > 0.15 and d[1] < fringe
        below = d[1] < -0.3 and d[2] > -0.45 or d[1] < -0.62
        if face or below:
            # Tucked inside the skull, so the face and neck show.
            return tuple(hair_c[i] + (p[i] - hair_c[i]) * 0.82 for i in range(3))
        return p

    b.ellipsoid(hair_c, (hr[0] * 1.1, hr[1] * 1.08, hr[2] * 1.1), hair, 24, 16, shape=hairdo,
                weigh=head_weights)
    for s in (-1, 1):
        # Locks framing the face, and the fringe.
        b.tube([add(hc, (s * 0.08, 0.07, 0.05)), add(hc, (s * 0.094, 0.0, 0.06)),
                add(hc, (s * 0.09, -0.07, 0.05))], [0.022, 0.018, 0.006], hair, segments=8,
               weigh=head_weights)
        for x0 in (0.015, 0.05):
            b.tube([add(hc, (s * x0, 0.11, 0.06)), add(hc, (s * x0 * 1.3, 0.085, 0.093)),
                    add(hc, (s * x0 * 1.5, 0.05, 0.108))], [0.022, 0.016, 0.004], hair,
                   segments=8, weigh=head_weights)
    tail = [add(hc, (0, 0.07, -0.1)), add(hc, (0, 0.04, -0.15)), add(hc, (0, -0.02, -0.18)),
            add(hc, (0, -0.09, -0.2)), add(hc, (0, -0.18, -0.18)), add(hc, (0, -0.25, -0.15))]
    b.tube(tail, [0.034, 0.042, 0.04, 0.032, 0.02, 0.004], hair, segments=10,
           weigh=head_weights)
    b.tube([add(hc, (0, 0.066, -0.105)), add(hc, (0, 0.05, -0.128))], [0.032, 0.034], trim,
           segments=10, weigh=head_weights)

    triangles = b.triangles()
    mesh = b.object("BindJoints", auto_smooth=75)

    # The armature: every bone points up from its joint, so each joint's frame in the file is the
    # scene's (unturned) and the inverse bind matrices are plain translations.
    arm = bpy.data.armatures.new("Zorvi")
    rig = bpy.data.objects.new("Zorvi", arm)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    bones = {}
    for name in JOINTS:
        parent, p, _ = J[name]
        bone = arm.edit_bones.new(name)
        bone.head = (p[0], -p[2], p[1])
        bone.tail = (p[0], -p[2], p[1] + 0.06)
        bone.roll = 0
        if parent:
            bone.parent = bones[parent]
        bones[name] = bone
    bpy.ops.object.mode_set(mode="OBJECT")
    mesh.parent = rig
    mod = mesh.modifiers.new("Joints", "ARMATURE")
    mod.object = rig
    return triangles, J


def clean(weights):
    """At most four joints a vertex (the engine's limit), none below 1%, summing to 1."""
    items = sorted(((w, j) for j, w in weights.items() if w > 0.01), reverse=True)[:4]
    total = sum(w for w, _ in items)
    return {j: w / total for w, j in items}
