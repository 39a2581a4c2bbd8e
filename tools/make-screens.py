#!/usr/bin/env python3
"""Writes the screens' user interface into the scenes: the pause menu, countdown and fades of
GamePlay, the title menu of StartScreen (when that scene exists), and the whole of WaitScreen and
AuthorScreen. Objects it owns are replaced by name; everything else in a scene is left alone.

Layouts use a canvas scaled from 1280x720 with width and height balanced, designed to fit
1100x620 units: the smallest box that every screen from 800x360 to 2400x1080 and 4:3 offers."""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SCENES = os.path.join(ROOT, "assets", "scenes")

PANEL = [0.97, 0.97, 0.99, 0.97]
BUTTON = [0.86, 0.89, 0.95, 1]
ACCENT = [0.25, 0.55, 0.95, 1]
WHITE = [1, 1, 1, 1]
DARK = [0.13, 0.15, 0.19, 1]
SMALL = 32  # the smallest font: capitals stay 12 px high at 800x360
# Touch targets: 44 CSS px on an 844x390 phone at 3x (2532x1170 pixels, 1.79 px a unit) are 74
# units of the balanced canvas; every control is at least this tall.
TARGET = 76
BODY = [0.89, 0.92, 0.96, 1]  # a settings page, and its tab while it is shown
TAB = [0.78, 0.82, 0.89, 1]   # the other tabs
MUTED = [0.33, 0.37, 0.45, 1]

CREDITS = ("Character model: the Zorvi team, shaped by tools/art/make-models.sh;\n"
           "Music: the Zorvi team, written as notation and rendered by our tools;\n"
           "Sound effect: the Zorvi team, synthesised by tools/make-sounds.sh;\n"
           "Voice acting: the Zorvi team, synthesised voices;\n"
           "Programming: the Zorvi team;")


def rect(offset=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=None):
    r = {"type": "UiRect", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
         "offset": list(offset), "size": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def fill():
    return rect((0, 0), (0, 0), (0, 0), (1, 1))


def obj(name, components, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    o["components"] = components
    if children:
        o["children"] = children
    return o


def text(name, value, offset, size, font=SMALL, colour=DARK, bold=False, align="middleCenter",
         extra=None):
    t = {"type": "Text", "text": value, "fontSize": font, "colour": colour, "bold": bold,
         "alignment": align}
    return obj(name, [rect(offset, size), t] + (extra or []))


def call(host, component, method):
    return [{"object": host, "component": component, "method": method}]


def button(name, label, offset, size, host, component, method, font=34):
    return obj(name, [rect(offset, size), {"type": "Image", "colour": BUTTON, "cornerRadius": 14},
                      {"type": "Button", "onClick": call(host, component, method)}],
               [obj("Label", [fill(), {"type": "Text", "text": label, "fontSize": font,
                                        "bold": True, "colour": DARK}])])


def slider_row(page, key, label, y, lo, hi, decimals, host, component, setter, factor=1,
               suffix=""):
    slider = key + "Slider"
    return [
        text(key + "Label", label, (-290, y), (400, 70), align="middleLeft"),
        obj(slider, [rect((130, y), (400, TARGET)),
                     {"type": "Slider", "minValue": lo, "maxValue": hi, "value": lo,
                      "onValueChanged": call(host, component, setter)}]),
        text(key + "Value", "", (420, y), (160, 70), align="middleRight", bold=True,
             extra=[{"type": "ValueLabel", "slider": page + "/" + slider, "decimals": decimals,
                     "factor": factor, "suffix": suffix}]),
    ]


def choice_row(key, label, y, options, host, component, setter, x=200):
    """A label and a drop-down of `options` on one row of a settings page."""
    return [
        text(key + "Label", label, (-290, y), (400, 70), align="middleLeft"),
        obj(key + "Dropdown", [rect((x, y), (400, TARGET)),
                               {"type": "Dropdown", "options": options,
                                "onValueChanged": call(host, component, setter)}],
            [obj("Label", [rect((-20, 0), (-60, 0), (0, 0), (1, 1)),
                           {"type": "Text", "text": options[0], "fontSize": SMALL,
                            "colour": DARK, "alignment": "middleLeft"}])]),
    ]


def tab(name, label, offset, host, component, method):
    """A tab on the body's top edge: its lower corners tuck under the body, whose Image lets
    fingers through, so the whole tab still takes them."""
    return obj(name, [rect(offset, (240, TARGET)), {"type": "Image", "colour": TAB,
                                                     "cornerRadius": 14},
                      {"type": "Button", "onClick": call(host, component, method)}],
               [obj("Label", [rect((0, 7), (0, -14), (0, 0), (1, 1)),
                              {"type": "Text", "text": label, "fontSize": SMALL, "bold": True,
                               "colour": MUTED}])])


def settings_panel(name, base, host, component, back_method, active=False):
    """The four settings pages under their tabs, and a back button. `base` is the panel's path.
    Until a tab is chosen the body shows only a hint; PageTabs marks the chosen tab."""
    body = ((0, -32), (1040, 366))  # the pages' box, the tabs on its top edge

    def page(pname, rows):
        return obj(pname, [rect(*body)], rows, active=False)

    p = base + "/"
    tabs = [("EnemyTab", "ENEMY", "OpenEnemySetting"), ("SpawnTab", "SPAWN", "OpenEnemySetting2"),
            ("PlayerTab", "PLAYER", "OpenPlayerSetting"), ("SoundTab", "SOUND", "OpenSystemSetting")]
    pages = ["EnemySetting", "EnemySetting2", "PlayerSetting", "SystemSetting"]
    children = [text("Title", "SETTINGS", (0, 255), (600, 52), font=40, bold=True)]
    for i, (tname, label, method) in enumerate(tabs):
        children.append(tab(tname, label, (-390 + 260 * i, 175), host, component, method))
    children.append(obj("Body", [rect(*body), {"type": "Image", "colour": BODY,
                                                "cornerRadius": 16, "raycastTarget": False}]))
    children.append(text("Hint", "choose a page", body[0], (600, 60), colour=MUTED))
    rows = [123, 41, -41, -123]  # from the body's top, 22 units in
    children.append(page("EnemySetting",
        slider_row(p + "EnemySetting", "FireRate", "Enemy fire rate", rows[0], 0, 2, 2, host,
                   component, "SetEnemyBulletFireRate") +
        slider_row(p + "EnemySetting", "BulletSpeed", "Bullet speed", rows[1], 1, 40, 1, host,
                   component, "SetEnemyBulletSpeed") +
        slider_row(p + "EnemySetting", "BulletPower", "Bullet power", rows[2], 1, 50, 0, host,
                   component, "SetEnemyBulletPower") +
        slider_row(p + "EnemySetting", "AimSpeed", "Aim speed", rows[3], 0, 1, 2, host,
                   component, "SetEnemyAimSpeed")))
    children.append(page("EnemySetting2",
        slider_row(p + "EnemySetting2", "SpawnRate", "Spawns per second", rows[0], 0, 1, 2,
                   host, component, "SetSpawnRate") +
        slider_row(p + "EnemySetting2", "MaxNumber", "Most enemies at once", rows[1], 1, 12, 0,
                   host, component, "SetMaxNumber")))
    # Beside the shot type, how the controls sit for either hand: mirrored side to side, the
    # action buttons' size and how see-through they are while idle (stored as they are listed).
    children.append(page("PlayerSetting", [
        text("ShootTypeLabel", "Shot type", (-290, rows[0]), (400, 70), align="middleLeft"),
        obj("ShootTypeDropdown", [rect((200, rows[0]), (400, TARGET)),
                                  {"type": "Dropdown", "options": ["Homing", "Spread", "Laser"],
                                   "onValueChanged": call(host, component, "SetShootType")}],
            [obj("Label", [rect((-20, 0), (-60, 0), (0, 0), (1, 1)),
                           {"type": "Text", "text": "Homing", "fontSize": SMALL,
                            "colour": DARK, "alignment": "middleLeft"}])])] +
        choice_row("MirrorControls", "Mirrored controls", rows[1], ["Off", "On"], host,
                   component, "SetMirrorControls") +
        choice_row("ButtonSize", "Button size", rows[2], ["Small", "Normal", "Large"], host,
                   component, "SetButtonSize") +
        slider_row(p + "PlayerSetting", "ControlOpacity", "Button opacity", rows[3], 0.2, 1, 0,
                   host, component, "SetControlOpacity", factor=100, suffix=" %")))
    # Beside the volume, how the game feels: calmer shaking and flashes, and vibration. Index 0
    # is off, 1 on, as they are stored. Then the picture's scale: automatic (the back end lowers
    # it while frames come late) or fixed, with the scale drawn now beside it.
    children.append(page("SystemSetting",
        slider_row(p + "SystemSetting", "Volume", "Volume", rows[0], 0, 1, 0, host, component,
                   "SetVolume", factor=100, suffix=" %") +
        choice_row("ReduceMotion", "Reduce motion", rows[1], ["Off", "On"], host, component,
                   "SetReduceMotion") +
        choice_row("Vibration", "Vibration", rows[2], ["Off", "On"], host, component,
                   "SetVibration") +
        choice_row("RenderScale", "Picture", rows[3], ["Auto", "100 %", "75 %", "50 %"], host,
                   component, "SetRenderScale", x=130) +
        [text("RenderScaleValue", "100 %", (420, rows[3]), (160, 70), align="middleRight",
              bold=True, extra=[{"type": "RenderScaleLabel"}])]))
    children.append(button("Back", "BACK", (0, -260), (260, TARGET), host, component,
                           back_method))
    marks = {"type": "PageTabs", "tabs": [p + t[0] for t in tabs],
             "pages": [p + page_name for page_name in pages], "hint": p + "Hint",
             "markedColour": BODY, "plainColour": TAB, "markedTextColour": DARK,
             "plainTextColour": MUTED}
    return obj(name, [rect((0, 0), (1100, 620)), {"type": "Image", "colour": PANEL,
                                                   "cornerRadius": 22}, marks], children,
               active=active)


def fades(fade_in_active, fade_in_seconds):
    black = [0, 0, 0, 1]
    return obj("SceneFadeInOut", [], [
        obj("FadeIn", [fill(), {"type": "Image", "shape": "rect", "colour": black,
                                "raycastTarget": False},
                       {"type": "UiTween", "enabled": False, "duration": fade_in_seconds,
                        "fromAlpha": 1, "toAlpha": 0}], active=fade_in_active),
        obj("FadeOut", [fill(), {"type": "Image", "shape": "rect", "colour": [0, 0, 0, 0]},
                        {"type": "UiTween", "duration": 0.45, "fromAlpha": 0, "toAlpha": 1}],
            active=False),
    ])


def canvas(order):
    return {"type": "Canvas", "sortOrder": order, "scaleMode": "scaleWithScreenSize",
            "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}


def focus_frame():
    return obj("FocusFrame", [rect(), {"type": "Image", "colour": [1, 0.78, 0.2, 0.38],
                                       "cornerRadius": 16, "raycastTarget": False}],
               active=False)


def shared_objects():
    """The log overlay and the start-up volume: in every scene, the first of each wins."""
    return [
        obj("Log Overlay", [canvas(20), {"type": "DebugMessage"}], [
            obj("DebugMessage", [rect((16, -16), (900, 360), (0, 1), pivot=(0, 1)),
                                 {"type": "Text", "fontSize": 30, "colour": [1, 1, 0.6, 1],
                                  "alignment": "upperLeft",
                                  "shadowColour": [0, 0, 0, 0.8]}], active=False)]),
        obj("System Setting", [{"type": "SystemSetting"}]),
    ]


def pause_ui():
    host, comp = "/UI", "PauseMenu"
    menu = obj("Menu", [rect((0, 0), (520, 600)), {"type": "Image", "colour": PANEL,
                                                   "cornerRadius": 22}], [
        text("Title", "PAUSED", (0, 225), (440, 70), font=44, bold=True),
        button("ResumeButton", "RESUME", (0, 115), (400, 84), host, comp, "Resume"),
        button("SettingButton", "SETTINGS", (0, 15), (400, 84), host, comp, "OpenSetting"),
        button("RetryButton", "RETRY", (0, -85), (400, 84), host, comp, "Retry"),
        button("QuitButton", "QUIT", (0, -185), (400, 84), host, comp, "QuitGame"),
    ], active=False)
    # The dimmed layer that stops fingers lies among the play controls, under the pause button
    # (pause_dim), so that the button that paused also resumes.
    root = obj("PauseMenu", [fill()],
               [menu, settings_panel("Setting", "/UI/PauseMenu/Setting", host, comp,
                                     "BackToMenu")], active=False)
    countdown = obj("Countdown", [rect((0, 60), (420, 260)),
                                  {"type": "PrepareScreen", "count": 5,
                                   "fadeIn": "/UI/SceneFadeInOut/FadeIn"}], [
        obj("CountText", [fill(), {"type": "Text", "text": "05", "fontSize": 180, "bold": True,
                                   "colour": WHITE, "shadowColour": [0, 0, 0, 0.7]},
                          {"type": "UiTween", "enabled": False, "duration": 1, "loop": True,
                           "fromAlpha": 1, "toAlpha": 0.45}])])
    ui = obj("UI", [canvas(5),
                    {"type": "PauseMenu", "enemyBullet": "EnemyBullet", "enemy": "Turret",
                     "enemyExtraGun": "EnemyExtraGun", "spawnEnemyGround": "/Enemy Spawner"},
                    {"type": "MenuFocus", "roots": ["/UI/PauseMenu", "/Canvas/Game Over"],
                     "frame": "/UI/FocusFrame",
                     "backKeys": ["backspace", "back"]},
                    {"type": "ShowWith", "panel": "/UI/PauseMenu",
                     "objects": ["/Canvas/" + PAUSE_DIM]},
                    game_over_card()],
             [countdown, root, focus_frame(), fades(True, 0.5)])
    return [ui] + shared_objects()


PAUSE_DIM = "Pause Dim"


def pause_dim():
    """Dims the play controls and stops fingers while the pause menu is shown; it lies just under
    the pause button, which stays lit and live."""
    return obj(PAUSE_DIM, [fill(), {"type": "Image", "shape": "rect",
                                    "colour": [0.03, 0.04, 0.08, 0.62]}], active=False)


def game_over_panel():
    """Shown by the character 3 s after her death; retry and quit are the pause menu's own, watch
    and share the host's.
    The HUD's canvas follows the screen's width, so its units across are the same everywhere,
    and its controls keep below the horizon: the card hangs from the top, under the life bar,
    right of the left stick and left of the kick buttons, above the bottom row of buttons on
    every screen down to 2560x1080 (540 units high), at either hand and every button size: the
    large turn button reaches 117 units up, 5 below the card."""
    host, comp = "/UI", "PauseMenu"
    dim = [0.05, 0.02, 0.04, 0.6]
    cx, cy = -158, -226  # the card's centre, from the screen's top centre

    def at(x, y):
        return (cx + x, cy + y)

    parts = [
        obj("Card", [rect(at(0, -16), (400, 352)),
                     {"type": "Image", "colour": PANEL, "cornerRadius": 22}]),
        text("Title", "GAME OVER", at(0, 122), (370, 56), font=48,
             colour=[0.84, 0.2, 0.18, 1], bold=True),
        text("NewBest", "NEW BEST", at(0, 80), (300, 34), font=28,
             colour=[0.86, 0.52, 0.02, 1], bold=True),
        text("ScoreLabel", "SCORE", at(-108, 44), (140, 44), font=30, align="middleLeft"),
        text("Score", "0", at(70, 44), (216, 44), font=30, bold=True, align="middleRight"),
        text("BestLabel", "BEST", at(-108, -2), (140, 44), font=30, align="middleLeft"),
        text("Best", "0", at(70, -2), (216, 44), font=30, bold=True, align="middleRight"),
        button("RetryButton", "RETRY", at(-92, -68), (172, TARGET), host, comp, "Retry"),
        button("QuitButton", "QUIT", at(92, -68), (172, TARGET), host, comp, "QuitGame"),
        # Watching the fight again and sharing it are the window's or the page's.
        host_button("WatchButton", "WATCH", at(-92, -150), "watch"),
        host_button("ShareButton", "SHARE", at(92, -150), "share"),
    ]
    for part in parts:
        part["components"][0] = rect(part["components"][0]["offset"],
                                     part["components"][0]["size"], (0.5, 1))
    return obj("Game Over", [fill(), {"type": "Image", "shape": "rect", "colour": dim}], parts,
               active=False)


def host_button(name, label, offset, action):
    """A button of the card whose work lies outside the game (watching the fight again, sharing
    it): it asks the window or the page, and does nothing where there is none."""
    path = "/Canvas/Game Over/" + name
    b = button(name, label, offset, (172, TARGET), path, "HostButton", "Press")
    b["components"].append({"type": "HostButton", "action": action})
    return b


def game_over_card():
    panel = "/Canvas/Game Over/"
    return {"type": "GameOverCard", "scoreBar": "/Score Canvas/Score Bar",
            "score": panel + "Score", "best": panel + "Best", "newBest": panel + "NewBest"}


def control_layout(scene):
    """The stored layout settings on the play controls: the action buttons that IdleOpacity
    dims are the ones that grow with the size setting."""
    canvas = next(o for o in scene["objects"] if o["name"] == "Canvas")
    controls = next(c for c in canvas["children"] if c["name"] == "Controls")
    kept = [c for c in controls["components"] if c["type"] != "ControlLayout"]
    idle = next(c for c in kept if c["type"] == "IdleOpacity")
    controls["components"] = kept + [{"type": "ControlLayout", "buttons": list(idle["controls"])}]


def replace_child(scene, parent, child):
    """Puts `child` last among the children of the top-level object `parent`, so it draws and
    catches fingers above its siblings."""
    for o in scene["objects"]:
        if o["name"] == parent:
            kids = [c for c in o.get("children", []) if c["name"] != child["name"]]
            o["children"] = kids + [child]
            return
    raise SystemExit("no object " + parent)


def insert_child_before(scene, parent, child, sibling):
    """Puts `child` among the children of the top-level object `parent`, just before `sibling`,
    so it draws and catches fingers above the earlier ones and under `sibling`."""
    for o in scene["objects"]:
        if o["name"] == parent:
            kids = [c for c in o.get("children", []) if c["name"] != child["name"]]
            at = [c["name"] for c in kids].index(sibling)
            o["children"] = kids[:at] + [child] + kids[at:]
            return
    raise SystemExit("no object " + parent)


def typing_scene(comment, title, typed, scene_to_load, seconds_per_char):
    ui = obj("UI", [canvas(5), {"type": "WaitScreen", "textToInput": typed,
                                "SceneToLoad": scene_to_load,
                                "timeTypeOneChar": seconds_per_char}], [
        obj("Backdrop", [fill(), {"type": "Image", "shape": "rect",
                                  "colour": [0.06, 0.07, 0.12, 1]}]),
        text("Title", title, (0, 230), (1000, 80), font=48, colour=[0.55, 0.75, 1, 1],
             bold=True),
        # Typed from the top, so the lines already there stay put as new ones come.
        text("Text", "", (0, -30), (1060, 400), font=34, colour=WHITE, align="upperLeft"),
        fades(False, 0.5),
    ])
    return {"comment": comment, "objects": [ui] + shared_objects()}


def replace_objects(scene, owned, first=False):
    """`first` puts the owned objects before the scene's own: objects start in scene order."""
    names = {o["name"] for o in owned}
    kept = [o for o in scene["objects"] if o["name"] not in names]
    scene["objects"] = owned + kept if first else kept + owned


def write(name, scene):
    with open(os.path.join(SCENES, name + ".json"), "w") as f:
        f.write(json.dumps(scene, indent=1) + "\n")


def read(name):
    path = os.path.join(SCENES, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def main():
    play = read("GamePlay")
    replace_objects(play, pause_ui())
    insert_child_before(play, "Canvas", pause_dim(), "Pause Button")
    replace_child(play, "Canvas", game_over_panel())
    control_layout(play)
    write("GamePlay", play)
    write("WaitScreen", typing_scene(
        "The loading screen between the title and the play scene.", "GET READY",
        "Turrets are rising out of the ground.\nKeep moving, kick them down, shoot them apart.",
        "GamePlay", 0.04))
    write("AuthorScreen", typing_scene(
        "The closing credits: typed out, then back to the title.", "THANKS FOR PLAYING",
        CREDITS, "StartScreen", 0.04))
    fixture = os.path.join(ROOT, "tests", "fixtures", "screens", "scenes")
    os.makedirs(fixture, exist_ok=True)
    with open(os.path.join(fixture, "StartScreen.json"), "w") as f:
        f.write(json.dumps(title_fixture(play), indent=1) + "\n")
    title = read("StartScreen")
    if title is not None:
        named = any(c["name"] == "Title" for o in title["objects"] if o["name"] == "Canvas"
                    for c in o.get("children", []))
        owned = title_ui("StartScreenBullet", ["/Canvas/Title"] if named else [])
        # The title scene opens the run, so it brings the sound registry when it has none.
        if not any(c["type"] == "AudioManager" for o in title["objects"]
                   for c in o.get("components", [])):
            owned = [o for o in play["objects"] if o["name"] == "AudioManager"] + owned
        # The menu's load step re-arms the demo turrets' timers: it must run before they draw
        # their own first delays.
        replace_objects(title, owned, first=True)
        write("StartScreen", title)
    return 0


def hints_button():
    """Beside the manual's BACK: shows the play scene's coach marks again on the next play."""
    path = "/UI/ManualScreen/HintsButton"
    hints = button("HintsButton", "SHOW HINTS", (345, -258), (380, TARGET), path,
                   "CoachMarksButton", "ShowAgain", font=SMALL)
    hints["components"].append({"type": "CoachMarksButton", "label": path + "/Label",
                                "armedText": "HINTS: NEXT PLAY"})
    # One line for either text: one too long to fit shows in the layout test.
    hints["children"][0]["components"][1]["wrap"] = False
    return hints


def title_ui(bullet="EnemyBullet", decorations=()):
    """`decorations`: paths of the title panel's other parts (the game's name), hidden with it."""
    host, comp = "/UI", "StartScreen"
    title = obj("StartScreen", [rect((-300, 0), (480, 620))], [
        button("StartButton", "START", (0, 70), (380, 84), host, comp, "StartGame"),
        button("SettingButton", "SETTINGS", (0, -30), (380, 84), host, comp, "OpenSetting"),
        button("ManualButton", "MANUAL", (0, -130), (380, 84), host, comp, "OpenManual"),
        button("ExitButton", "EXIT", (0, -230), (380, 84), host, comp, "ExitGame"),
    ])
    manual = obj("ManualScreen", [rect((0, 0), (1100, 620)),
                                  {"type": "Image", "colour": PANEL, "cornerRadius": 22}], [
        obj("ManualContentDropDown", [rect((0, 245), (420, TARGET)),
                                      {"type": "Dropdown", "options": ["Manual", "Credits"],
                                       "onValueChanged": call(host, comp, "SetTextToType")}],
            [obj("Label", [rect((-20, 0), (-60, 0), (0, 0), (1, 1)),
                           {"type": "Text", "text": "Manual", "fontSize": SMALL,
                            "colour": DARK, "alignment": "middleLeft"}])]),
        obj("TextWindow", [rect((0, -10), (1040, 400)),
                           {"type": "Image", "colour": [0.9, 0.92, 0.96, 1],
                            "cornerRadius": 14}], [
            obj("AreaToType", [rect((0, 0), (-40, -30), (0, 0), (1, 1)),
                               {"type": "Text", "text": "/", "fontSize": SMALL,
                                "colour": DARK, "alignment": "upperLeft"}])]),
        button("Back", "BACK", (0, -258), (260, TARGET), host, comp, "Back"),
        hints_button(),
    ], active=False)
    high = [
        text("HighScoreLabel", "HIGH SCORE", (-310, -40), (560, 50), font=SMALL,
             colour=WHITE, bold=True, align="middleRight",
             extra=[]),
        text("HighScoreBar", "00000000000000000000", (-310, -95), (560, 56), font=38,
             colour=WHITE, bold=True, align="middleRight"),
    ]
    for h in high:
        h["components"][0] = rect(h["components"][0]["offset"], h["components"][0]["size"],
                                  (1, 1))
        h["components"][1]["shadowColour"] = [0, 0, 0, 0.7]
    ui = obj("UI", [canvas(5), {"type": "StartScreen", "enemyBullet": bullet},
                    {"type": "MenuFocus",
                     "roots": ["/UI/StartScreen", "/UI/SettingScreen", "/UI/ManualScreen"],
                     "frame": "/UI/FocusFrame", "backKeys": ["escape", "backspace", "back"]},
                    {"type": "ShowWith", "panel": "/UI/StartScreen",
                     "objects": ["/UI/HighScoreLabel", "/UI/HighScoreBar"] + list(decorations)}],
             high + [title, settings_panel("SettingScreen", "/UI/SettingScreen", host, comp,
                                           "Back"),
                     manual, focus_frame(), fades(True, 2)])
    # The start-up volume writes "Volume" before the menu's load step reads it.
    return shared_objects() + [ui]


def title_fixture(play):
    """The title menu alone, with the play scene's sound registry: for tests until the title
    scene with its demo backdrop exists, and as the menu's own fixture after that."""
    registry = [o for o in play["objects"] if o["name"] == "AudioManager"]
    return {"comment": "The title menu without its demo backdrop.",
            "objects": registry + title_ui()}


if __name__ == "__main__":
    sys.exit(main())
