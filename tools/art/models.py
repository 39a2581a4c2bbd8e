# Builds every model of the game from code, in Blender run headless (tools/art/make-models.sh
# runs it): the character, the turrets, their armour and extra gun, the arena's rocks, cover,
# skyline and ground. Writes assets/models/*.glb, assets/models/art.json (which model draws
# which object) and assets/models/record.json (hashes of this script, of the scene data it read,
# of what it wrote, and Blender's version), then opens each file again in Blender to check it.
#   blender -b --factory-startup --python tools/art/models.py -- REPO_ROOT
import hashlib
import json
import math
import os
import struct
import sys
import tempfile

import bpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# Nothing but the script's own files in its folder (the record lists them all).
sys.dont_write_bytecode = True

import arena  # noqa: E402
import character  # noqa: E402
import machines  # noqa: E402
from meshkit import Material, place  # noqa: E402

ROOT = os.path.abspath(sys.argv[sys.argv.index("--") + 1] if "--" in sys.argv
                       else os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "assets", "models")

# What the script reads: (file, path of an object in it, or "" for a whole template). The record
# keeps a hash of each, so a change to any of them shows the models are out of date.
# A template's objects are found below its root ("/GunBall"), so its sounds and tuning can change
# without the models.
# The play turret's parts: its column, the stepped body above it and the aiming gun ball.
TURRET_PARTS = ["EnemyCube", "Neck", "Stem", "Post", "GunBall"]
INPUTS = [("assets/scenes/GamePlay.json", "/Player/BindJoints"),
          ("assets/scenes/StartScreen.json", "/Player Pivot/Zorvi/BindJoints"),
          ("assets/scenes/GamePlay.json", "/Arena Edge")]
INPUTS += [("assets/scenes/GamePlay.json", f"/Block {i}") for i in range(1, 9)]
INPUTS += [(f"assets/templates/{t}.json", f"/{part}") for t, parts in
           (("Turret", TURRET_PARTS), ("StartScreenTurret", ("EnemyCube", "GunBall")),
            ("EnemyArmor", ("Plate", "Rim")), ("EnemyExtraGun", ("EnemyCube", "Stand", "GunBall")))
           for part in parts]
TEMPLATES = ("Turret", "StartScreenTurret", "EnemyArmor", "EnemyExtraGun")

# Cover: which blocks are boulders and which crates (tall ones are two crates stacked).
COVER = {1: "rock", 2: "stacked", 3: "rock", 4: "crate", 5: "rock", 6: "stacked", 7: "crate",
         8: "rock"}
ROCK_MODELS = 3
# 256 pixels over the 8 m repeat: the web payload has no room for a larger picture.
GROUND_CELL_PIXELS = 256


def canonical(value):
    """The form the record hashes: sorted keys, no spaces, shortest round-trip numbers."""
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def sha256_file(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def load(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return json.load(f)


def find(data, path):
    if path == "":
        return data
    nodes = data["objects"] if "objects" in data else data.get("children", [])
    node = None
    for name in path.strip("/").split("/"):
        node = next((n for n in nodes if n.get("name") == name), None)
        if node is None:
            raise SystemExit(f"no object {path}")
        nodes = node.get("children", [])
    return node


def read_inputs():
    files = {}
    found = {}
    for rel, path in INPUTS:
        data = files.setdefault(rel, load(rel))
        found[(rel, path)] = find(data, path)
    # The builders take a template whole, but read only the objects listed above.
    for t in TEMPLATES:
        rel = f"assets/templates/{t}.json"
        found[(rel, "")] = files[rel]
    return found


def fresh_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def export(name):
    path = os.path.join(OUT, name + ".glb")
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_animations=False, export_skins=True,
        export_morph=False, export_colors=False, export_extras=False, export_cameras=False,
        export_lights=False, export_yup=True, export_apply=False, export_texcoords=True,
        export_normals=True, export_tangents=False, export_materials="EXPORT",
        export_image_format="AUTO", export_def_bones=False, use_selection=False)
    drop_face_normals(path)
    return path


# A rigid primitive whose normals are the ones the engine makes from its faces when a file has
# none (each vertex the normalised sum of its triangles' cross products: a flat face's, where the
# exporter split its vertices) carries none; dot products this close to 1 are within 0.26 degrees.
SAME_NORMAL = 0.99999


def face_normals_match(doc, blob, primitive):
    at = primitive["attributes"]
    if "NORMAL" not in at or "JOINTS_0" in at or "indices" not in primitive:
        return False
    positions = vectors(doc, blob, at["POSITION"])
    normals = vectors(doc, blob, at["NORMAL"])
    a = doc["accessors"][primitive["indices"]]
    view = doc["bufferViews"][a["bufferView"]]
    kind = {5121: "B", 5123: "H", 5125: "I"}[a["componentType"]]
    indices = struct.unpack_from(f"<{a['count']}{kind}", blob,
                                 view.get("byteOffset", 0) + a.get("byteOffset", 0))
    summed = [[0.0, 0.0, 0.0] for _ in positions]
    for t in range(0, len(indices) - 2, 3):
        pa, pb, pc = (positions[i] for i in indices[t:t + 3])
        u = [pb[k] - pa[k] for k in range(3)]
        v = [pc[k] - pa[k] for k in range(3)]
        c = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        for i in indices[t:t + 3]:
            for k in range(3):
                summed[i][k] += c[k]
    for made, kept in zip(summed, normals):
        length = math.sqrt(sum(x * x for x in made))
        if length < 1e-12 or sum(m / length * n for m, n in zip(made, kept)) < SAME_NORMAL:
            return False
    return True


def vectors(doc, blob, accessor):
    flat = floats(doc, blob, accessor)
    return [flat[i:i + 3] for i in range(0, len(flat), 3)]


def drop_face_normals(path):
    """Rewrites the file without the normals the engine would make the same, and without the
    accessors and buffer views nothing uses then."""
    doc, blob = glb_json(path)
    dropped = False
    for m in doc["meshes"]:
        for p in m["primitives"]:
            if face_normals_match(doc, blob, p):
                del p["attributes"]["NORMAL"]
                dropped = True
    if not dropped:
        return
    used = sorted({a for m in doc["meshes"] for p in m["primitives"]
                   for a in list(p["attributes"].values()) + [p.get("indices")] if a is not None} |
                  {s["inverseBindMatrices"] for s in doc.get("skins", [])
                   if "inverseBindMatrices" in s})
    accessor_at = {old: new for new, old in enumerate(used)}
    for m in doc["meshes"]:
        for p in m["primitives"]:
            p["attributes"] = {k: accessor_at[a] for k, a in p["attributes"].items()}
            if "indices" in p:
                p["indices"] = accessor_at[p["indices"]]
    for s in doc.get("skins", []):
        if "inverseBindMatrices" in s:
            s["inverseBindMatrices"] = accessor_at[s["inverseBindMatrices"]]
    doc["accessors"] = [doc["accessors"][a] for a in used]
    views = sorted({a["bufferView"] for a in doc["accessors"]} |
                   {im["bufferView"] for im in doc.get("images", []) if "bufferView" in im})
    view_at = {old: new for new, old in enumerate(views)}
    packed = bytearray()
    kept = []
    for old in views:
        v = dict(doc["bufferViews"][old])
        start = v.get("byteOffset", 0)
        packed += b"\0" * (-len(packed) % 4)
        v["byteOffset"] = len(packed)
        packed += blob[start:start + v["byteLength"]]
        kept.append(v)
    packed += b"\0" * (-len(packed) % 4)
    doc["bufferViews"] = kept
    for a in doc["accessors"]:
        a["bufferView"] = view_at[a["bufferView"]]
    for im in doc.get("images", []):
        if "bufferView" in im:
            im["bufferView"] = view_at[im["bufferView"]]
    doc["buffers"][0]["byteLength"] = len(packed)
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    out = struct.pack("<4sII", b"glTF", 2, 12 + 8 + len(text) + 8 + len(packed))
    out += struct.pack("<I4s", len(text), b"JSON") + text
    out += struct.pack("<I4s", len(packed), b"BIN\0") + bytes(packed)
    with open(path, "wb") as f:
        f.write(out)


def placed(builder, node=None):
    """The part's object where the scene has the object it stands for (for viewers only: the
    game draws it with the object's own world matrix)."""
    ob = builder.object()
    if node:
        place(ob, node.get("position", (0, 0, 0)), node.get("rotation", (0, 0, 0)),
              node.get("scale", (1, 1, 1)))
    return ob


def make_models(inputs):
    made = {}  # model name -> triangles
    gameplay_joints = inputs[("assets/scenes/GamePlay.json", "/Player/BindJoints")]
    title_joints = inputs[("assets/scenes/StartScreen.json", "/Player Pivot/Zorvi/BindJoints")]
    if character.rest_pose(gameplay_joints) != character.rest_pose(title_joints):
        raise SystemExit("the title's demo character and the play character have different "
                         "joints; one model cannot serve both")

    fresh_scene()
    triangles, _ = character.build(gameplay_joints)
    if not 3000 <= triangles <= 8000:
        raise SystemExit(f"the character has {triangles} triangles, not 3,000 to 8,000")
    export("Zorvi")
    made["Zorvi"] = triangles

    def rigid(name, parts, template, nodes=None):
        fresh_scene()
        count = 0
        for b in parts:
            count += b.triangles()
            node = (nodes or {}).get(b.name)
            if template is not None and b.name != template.get("name"):
                node = machines.child(template, b.name)
            placed(b, node)
        export(name)
        made[name] = count

    t = lambda n: inputs[(f"assets/templates/{n}.json", "")]  # noqa: E731
    rigid("Turret", machines.turret(t("Turret"), "Turret"), t("Turret"))
    rigid("DemoTurret", machines.turret(t("StartScreenTurret"), "DemoTurret"),
          t("StartScreenTurret"))
    rigid("Armor", machines.armour(t("EnemyArmor")), t("EnemyArmor"))
    rigid("ExtraGun", machines.extra_gun(t("EnemyExtraGun")), t("EnemyExtraGun"))

    edge = inputs[("assets/scenes/GamePlay.json", "/Arena Edge")]
    rock_colour = machines.mesh_colour(edge["children"][0])
    for k in range(ROCK_MODELS):
        rigid(f"Rock-{k + 1}", [arena.edge_rock(100 + k, rock_colour)], None)

    for i, kind in COVER.items():
        block = inputs[("assets/scenes/GamePlay.json", f"/Block {i}")]
        mesh = block["children"][0]
        size = tuple(mesh["scale"])
        collider = next(c for c in block["components"] if c["type"] == "BoxCollider")
        if tuple(collider["size"]) != size:
            raise SystemExit(f"Block {i}: its mesh and its collider differ in size")
        if kind == "rock":
            b = arena.cover_rock(block["name"], size, 200 + i, machines.mesh_colour(mesh))
        else:
            b = arena.cover_crates(block["name"], size, kind == "stacked",
                                   Material("Planks", (0.66, 0.47, 0.28), roughness=0.8),
                                   Material("Beams", (0.44, 0.3, 0.17), roughness=0.8),
                                   Material("Iron", (0.3, 0.3, 0.33), roughness=0.4,
                                            metallic=0.7))
        rigid(f"Cover-{i}", [b], None, {block["name"]: block})

    fresh_scene()
    skyline = arena.skyline("Environment")
    made["Skyline"] = skyline.triangles()
    skyline.object()
    export("Skyline")

    fresh_scene()
    env = character_environment_defaults()
    with tempfile.TemporaryDirectory() as work:
        png = os.path.join(work, "ground.png")
        arena.ground_texture(png, *env, size=GROUND_CELL_PIXELS)
        image = bpy.data.images.load(png)
        image.pack()
        ground = arena.ground("Ground", image)
        made["Ground"] = ground.triangles()
        ground.object()
        export("Ground")
    return made


def character_environment_defaults():
    """The checker ground's colours (the Environment component's defaults; the scenes set none),
    so the textured ground keeps the same greens behind her."""
    return ((0.55, 0.72, 0.45), (0.50, 0.67, 0.41), (0.44, 0.60, 0.37))


def art_json(edge):
    rocks = [f"/Arena Edge/{rock['name']}" for rock in edge["children"]]
    entries = [
        {"model": "Zorvi", "scene": "GamePlay", "objects": ["/Player"], "hide": ["BindJoints"]},
        {"model": "Zorvi", "scene": "StartScreen", "objects": ["/Player Pivot/Zorvi"],
         "hide": ["BindJoints"]},
        {"model": "Turret", "template": "Turret", "hide": TURRET_PARTS},
        {"model": "DemoTurret", "template": "StartScreenTurret", "hide": ["EnemyCube", "GunBall"]},
        {"model": "Armor", "template": "EnemyArmor", "as": "EnemyArmor", "hide": [""]},
        {"model": "ExtraGun", "template": "EnemyExtraGun",
         "hide": ["EnemyCube", "Stand", "GunBall"]},
    ]
    for k in range(ROCK_MODELS):
        entries.append({"model": f"Rock-{k + 1}", "scene": "GamePlay",
                        "objects": rocks[k::ROCK_MODELS], "as": "Rock", "hide": [""]})
    for i in COVER:
        entries.append({"model": f"Cover-{i}", "scene": "GamePlay", "objects": [f"/Block {i}"],
                        "hide": [""]})
    for scene in ("GamePlay", "StartScreen"):
        entries.append({"model": "Ground", "scene": scene, "objects": ["/Ground"], "hide": [],
                        "ground": False, "shadows": False})
        entries.append({"model": "Skyline", "scene": scene, "objects": ["/Environment"],
                        "hide": [], "shadows": False})
    return {"comment": "Written by tools/art/models.py (see docs/art.md); do not edit by hand.",
            "models": entries}


# --- The check: every file read back, by Blender's importer and by its own bytes. ---

def glb_json(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, version, length = struct.unpack_from("<4sII", data, 0)
    if magic != b"glTF" or version != 2 or length != len(data):
        raise SystemExit(f"{path}: not a whole glTF 2.0 binary")
    json_length, kind = struct.unpack_from("<I4s", data, 12)
    if kind != b"JSON":
        raise SystemExit(f"{path}: no JSON chunk first")
    doc = json.loads(data[20:20 + json_length])
    bin_at = 20 + json_length
    bin_length, kind = struct.unpack_from("<I4s", data, bin_at)
    return doc, data[bin_at + 8:bin_at + 8 + bin_length]


def floats(doc, blob, accessor):
    a = doc["accessors"][accessor]
    view = doc["bufferViews"][a["bufferView"]]
    start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
    per = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[a["type"]]
    return struct.unpack_from(f"<{per * a['count']}f", blob, start)


def check_character(path, joints):
    doc, blob = glb_json(path)
    skin = doc["skins"][0]
    names = [doc["nodes"][j]["name"] for j in skin["joints"]]
    if sorted(names) != sorted(character.JOINTS):
        raise SystemExit(f"{path}: joints {names}")
    inverse = floats(doc, blob, skin["inverseBindMatrices"])
    for k, j in enumerate(skin["joints"]):
        node = doc["nodes"][j]
        _, world, local = joints[node["name"]]
        t = node.get("translation", [0, 0, 0])
        if any(abs(a - b) > 1e-6 for a, b in zip(t, local)) or "rotation" in node:
            raise SystemExit(f"{path}: joint {node['name']} is not at the scene's rest")
        m = inverse[16 * k:16 * k + 16]
        expect = (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -world[0], -world[1], -world[2], 1)
        if any(abs(a - b) > 1e-5 for a, b in zip(m, expect)):
            raise SystemExit(f"{path}: joint {node['name']}'s inverse bind matrix is {m}")


def check_file(path, expect_nodes, limit):
    doc, _ = glb_json(path)
    drawn = sorted(n["name"] for n in doc["nodes"] if "mesh" in n)
    if drawn != sorted(expect_nodes):
        raise SystemExit(f"{path}: mesh nodes {drawn}, expected {sorted(expect_nodes)}")
    for m in doc["meshes"]:
        for p in m["primitives"]:
            if doc["accessors"][p["attributes"]["POSITION"]]["count"] > 65536:
                raise SystemExit(f"{path}: a primitive of over 65,536 vertices")
    for im in doc.get("images", []):
        if im.get("mimeType") != "image/png":
            raise SystemExit(f"{path}: an image that is not a PNG")
    if doc.get("extensionsRequired"):
        raise SystemExit(f"{path}: needs extensions {doc['extensionsRequired']}")
    # And Blender's own importer takes it. (Debian's Blender 3.4 importer still names np.bool,
    # which the system's newer numpy has dropped.)
    import numpy
    if "bool" not in numpy.__dict__:
        numpy.bool = bool
    fresh_scene()
    bpy.ops.import_scene.gltf(filepath=path)
    meshes = [o for o in bpy.data.objects if o.type == "MESH"]
    tris = sum(len(p.vertices) - 2 for o in meshes for p in o.data.polygons)
    if not meshes or tris == 0:
        raise SystemExit(f"{path}: Blender read no mesh back")
    if limit and not limit[0] <= tris <= limit[1]:
        raise SystemExit(f"{path}: {tris} triangles read back")
    for im in bpy.data.images:
        if im.size[0] > 512 or im.size[1] > 512:
            raise SystemExit(f"{path}: image {im.name} is {tuple(im.size)}")
    return tris


def check(made, joints, art):
    read_back = {}
    for entry in art["models"]:
        name = entry["model"]
        if name in read_back:
            continue
        path = os.path.join(OUT, name + ".glb")
        if name == "Zorvi":
            check_character(path, joints)
            nodes, limit = ["BindJoints"], (3000, 8000)
        elif name == "Turret":
            nodes, limit = TURRET_PARTS, None
        elif name == "DemoTurret":
            nodes, limit = ["EnemyCube", "GunBall"], None
        elif name == "ExtraGun":
            nodes, limit = ["EnemyCube", "Stand", "GunBall"], None
        elif name == "Armor":
            nodes, limit = ["EnemyArmor"], None
        elif name.startswith("Rock-"):
            nodes, limit = ["Rock"], None
        elif name.startswith("Cover-"):
            nodes, limit = [entry["objects"][0].strip("/")], None
        elif name == "Skyline":
            nodes, limit = ["Environment"], None
        else:
            nodes, limit = [name], None
        read_back[name] = check_file(path, nodes, limit)
        if read_back[name] != made[name]:
            raise SystemExit(f"{path}: wrote {made[name]} triangles, read {read_back[name]}")
    return read_back


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        if f.endswith(".glb"):
            os.remove(os.path.join(OUT, f))
    inputs = read_inputs()
    made = make_models(inputs)
    art = art_json(inputs[("assets/scenes/GamePlay.json", "/Arena Edge")])
    with open(os.path.join(OUT, "art.json"), "w", encoding="utf-8") as f:
        json.dump(art, f, indent=1)
        f.write("\n")
    joints = character.rest_pose(inputs[("assets/scenes/GamePlay.json", "/Player/BindJoints")])
    check(made, joints, art)

    scripts = sorted(f for f in os.listdir(HERE) if f.endswith((".py", ".sh")))
    outputs = sorted(f for f in os.listdir(OUT) if f.endswith(".glb")) + ["art.json"]
    record = {
        "comment": "What tools/art/models.py last made, and from what: the models test compares "
                   "each hash with the files as they are (see docs/art.md).",
        "blender": bpy.app.version_string,
        "script": {f"tools/art/{f}": sha256_file(os.path.join(HERE, f)) for f in scripts},
        "inputs": [{"file": rel, "object": path,
                    "sha256": hashlib.sha256(canonical(inputs[(rel, path)]).encode()).hexdigest()}
                   for rel, path in INPUTS],
        "outputs": {f"assets/models/{f}": sha256_file(os.path.join(OUT, f)) for f in outputs},
        "triangles": made,
    }
    with open(os.path.join(OUT, "record.json"), "w", encoding="utf-8") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
    for name, tris in made.items():
        size = os.path.getsize(os.path.join(OUT, name + ".glb")) if name in made else 0
        print(f"models: {name}: {tris} triangles, {size} bytes")


main()
