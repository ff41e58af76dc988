#!/usr/bin/env python3
"""Writes the animation controllers of the circus trick games (the strongman, the clown, the
juggler and the audience) into assets/resources/Animators/Circus/. Run it again after a change and
commit what it wrote:

    tools/art/circus_tricks.py

The performers are the shared character rigs; their controllers here are driven by flags (bool
parameters) as the games set them, play the shared idle between tricks and write their own clips
for the tricks. A clip may move the scene's objects below the performer's root that hold the props
("Lift" of the strongman, "Hands" of the clown, "Held" and "Juggle" of the juggler).
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "characters"))
import make_characters as mc  # noqa: E402

OUT = os.path.join(ROOT, "assets", "resources", "Animators", "Circus")
IDLE = "Anim/Character/idle"


def rig_paths(name, extra):
    paths = mc.part_paths(mc.read_rig(os.path.join(ROOT, "assets", "art", "Characters", name, "rig.json")))
    paths.update(extra)
    return paths


def clip(paths, label, length, loop, tracks, events=()):
    src = {"length": length, "loop": loop, "tracks": tracks, "events": list(events), "smooth": True}
    return mc.expand_clip(src, paths, label)


def flag_param(name):
    return {"name": name, "type": "bool", "default": False}


def on(flag):
    return [{"bool": flag, "is": True}]


def off(flag):
    return [{"bool": flag, "is": False}]


def write(name, controller):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(controller, f, indent=1)
        f.write("\n")


def arms(left, right, t=0):
    return [[t, left]], [[t, right]]


# ------------------------------------------------------------------------------------ the strongman
def strongman():
    held = {"Lift": "Lift", "HeldBunny": "Lift/HeldBunny", "HeldRebecka": "Lift/HeldRebecka"}
    P = rig_paths("mc_dog", held)
    L = "mc_dog"
    up_l, up_r = -160, 160
    long_arm = [1, 1.55]

    def lift(length, bunny, rebecka):
        """Squat, take it, push it overhead; the performer copies shown as said."""
        return {
            "rig.position": [[0, [0, 0]], [0.35, [0, -0.28]], [0.8, [0, -0.1]], [1.2, [0, 0.06]], [length, [0, 0]]],
            "rig.scale": [[0, [1, 1]], [0.35, [1.08, 0.9]], [0.8, [1.02, 0.98]], [1.2, [0.98, 1.04]], [length, [1, 1]]],
            "arm_left.rotation": [[0, -10], [0.35, -25], [0.8, -95], [1.2, up_l], [length, up_l]],
            "arm_right.rotation": [[0, 10], [0.35, 25], [0.8, 95], [1.2, up_r], [length, up_r]],
            "arm_left.scale": [[0, [1, 1]], [0.8, [1, 1.2]], [1.2, long_arm], [length, long_arm]],
            "arm_right.scale": [[0, [1, 1]], [0.8, [1, 1.2]], [1.2, long_arm], [length, long_arm]],
            "Lift.position": [[0, [0, 1.3]], [0.35, [0, 0.9]], [0.8, [0, 2.6]], [1.2, [0, 4.25]], [length, [0, 4.25]]],
            "head.rotation": [[0, 0], [0.35, -4], [0.8, 4], [1.2, 0], [length, 0]],
            "eyes": [[0, "open"], [0.3, "closed"], [1.1, "happy"]],
            "mouth": [[0, "shut"], [0.3, "open"], [0.8, "shut"], [1.1, "open"]],
            "HeldBunny.active": [[0, bunny]],
            "HeldRebecka.active": [[0, rebecka]],
        }

    def hold(bunny, rebecka):
        """Holding it up high with a proud little bob."""
        return {
            "rig.position": [[0, [0, 0]], [0.6, [0, -0.05]], [1.2, [0, 0]]],
            "arm_left.rotation": [[0, up_l], [0.6, up_l + 3], [1.2, up_l]],
            "arm_right.rotation": [[0, up_r], [0.6, up_r - 3], [1.2, up_r]],
            "arm_left.scale": [[0, long_arm]],
            "arm_right.scale": [[0, long_arm]],
            "Lift.position": [[0, [0, 4.25]], [0.6, [0, 4.18]], [1.2, [0, 4.25]]],
            "eyes": [[0, "happy"]],
            "mouth": [[0, "open"]],
            "head.rotation": [[0, 0], [0.6, 3], [1.2, 0]],
            "HeldBunny.active": [[0, bunny]],
            "HeldRebecka.active": [[0, rebecka]],
        }

    run = {
        # Jogging on the spot and flexing both arms: his entrance while the narrator greets.
        "rig.position": [[0, [0, 0]], [0.2, [0, 0.16]], [0.4, [0, 0]], [0.6, [0, 0.16]], [0.8, [0, 0]]],
        "leg_left.rotation": [[0, 0], [0.2, 18], [0.4, 0], [0.8, 0]],
        "leg_right.rotation": [[0, 0], [0.4, 0], [0.6, -18], [0.8, 0]],
        "arm_left.rotation": [[0, -100], [0.4, -140], [0.8, -100]],
        "arm_right.rotation": [[0, 100], [0.4, 140], [0.8, 100]],
        "head.rotation": [[0, -3], [0.4, 3], [0.8, -3]],
        "eyes": [[0, "happy"]],
        "mouth": [[0, "open"]],
        "HeldBunny.active": [[0, False]],
        "HeldRebecka.active": [[0, False]],
    }
    states = [
        {"name": "idle", "clip": IDLE},
        {"name": "dog_run", "clip": clip(P, f"{L} dog_run", 0.8, True, run)},
        {"name": "lift_item", "clip": clip(P, f"{L} lift_item", 1.6, False, lift(1.6, False, False))},
        {"name": "hold_item", "clip": clip(P, f"{L} hold_item", 1.2, True, hold(False, False))},
        {"name": "lift_pers", "clip": clip(P, f"{L} lift_pers", 2.0, False, lift(2.0, True, False))},
        {"name": "hold_pers", "clip": clip(P, f"{L} hold_pers", 1.2, True, hold(True, False))},
        {"name": "lift_pers2", "clip": clip(P, f"{L} lift_pers2", 2.0, False, lift(2.0, False, True))},
        {"name": "hold_pers2", "clip": clip(P, f"{L} hold_pers2", 1.2, True, hold(False, True))},
    ]
    transitions = [
        {"from": "*", "to": "dog_run", "conditions": on("appearance"), "to_self": False},
        {"from": "*", "to": "lift_item", "conditions": on("lifting_item"), "to_self": False},
        {"from": "*", "to": "lift_pers", "conditions": on("lifting_pers"), "to_self": False},
        {"from": "*", "to": "lift_pers2", "conditions": on("lifting_pers2"), "to_self": False},
        {"from": "dog_run", "to": "idle", "conditions": off("appearance")},
        {"from": "lift_item", "to": "hold_item", "exit_time": 1},
        {"from": "lift_pers", "to": "hold_pers", "exit_time": 1},
        {"from": "lift_pers2", "to": "hold_pers2", "exit_time": 1},
    ]
    params = [flag_param(n) for n in ("appearance", "lifting_item", "lifting_pers", "lifting_pers2")]
    write("Strongman", {"about": "The strong dog: his entrance (dog_run), lifting a weight or a friend and holding it up. "
                                 "Written by tools/art/circus_tricks.py.",
                        "parameters": params, "default_state": "idle", "states": states, "transitions": transitions})


# ------------------------------------------------------------------------------------------ the clown
def clown():
    P = rig_paths("mc_pedro", {"Hands": "Hands"})
    L = "mc_pedro"
    bow = {
        "rig.rotation": [[0, 0], [0.5, -12], [1.0, 0], [2.0, 0]],
        "arm_left.rotation": [[0, -20], [0.5, -40], [1.0, -130], [1.25, -112], [1.5, -130], [1.75, -112], [2.0, -20]],
        "arm_right.rotation": [[0, 20], [0.5, 60], [1.0, 20], [2.0, 20]],
        "head.rotation": [[0, 0], [0.5, -8], [1.0, 5], [1.5, -5], [2.0, 0]],
        "eyes": [[0, "open"], [0.4, "closed"], [0.9, "happy"], [1.9, "open"]],
        "mouth": [[0, "shut"], [0.9, "open"], [1.9, "shut"]],
    }

    def play(length, tracks):
        t = {"Hands.position": [[0, [0, 1.7]]], "Hands.rotation": [[0, 0]], "eyes": [[0, "happy"]], "mouth": [[0, "open"]]}
        t.update(tracks)
        return t

    dino = play(1.0, {  # holds the dinosaur up at his side and shakes it: roar!
        "arm_left.rotation": [[0, -40], [0.5, -55], [1.0, -40]],
        "arm_right.rotation": [[0, 130], [0.25, 140], [0.5, 130], [0.75, 140], [1.0, 130]],
        "arm_right.scale": [[0, [1, 1.15]]],
        "Hands.position": [[0, [1.75, 3.0]], [0.25, [1.85, 3.15]], [0.5, [1.75, 3.0]], [0.75, [1.65, 3.15]], [1.0, [1.75, 3.0]]],
        "Hands.rotation": [[0, -8], [0.5, 8], [1.0, -8]],
        "head.rotation": [[0, -6], [0.5, -10], [1.0, -6]],
        "rig.position": [[0, [0, 0]], [0.5, [0, 0.08]], [1.0, [0, 0]]],
    })
    horn = play(0.6, {  # the horn at his mouth, squeezed twice
        "arm_left.rotation": [[0, -80], [0.15, -70], [0.3, -80], [0.45, -70], [0.6, -80]],
        "arm_right.rotation": [[0, 60], [0.6, 60]],
        "Hands.position": [[0, [-1.0, 2.5]]],
        "Hands.rotation": [[0, 15]],
        "rig.scale": [[0, [1, 1]], [0.15, [1.04, 0.97]], [0.3, [1, 1]], [0.45, [1.04, 0.97]], [0.6, [1, 1]]],
        "head.rotation": [[0, 8]],
        "mouth": [[0, "shut"]],
    })
    box = play(0.8, {  # the box held out at his side; the jack springs up and he jumps with surprise
        "arm_left.rotation": [[0, -20], [0.8, -20]],
        "arm_right.rotation": [[0, 50], [0.8, 50]],
        "Hands.position": [[0, [1.55, 0.45]]],
        "rig.position": [[0, [0, 0]], [0.2, [0, 0.35]], [0.45, [0, 0]], [0.8, [0, 0]]],
        "head.rotation": [[0, 0], [0.2, 8], [0.5, -4], [0.8, 0]],
        "eyes": [[0, "open"], [0.45, "happy"]],
    })
    drum = play(0.5, {  # drums away: the arms beat in turn
        "arm_left.rotation": [[0, -30], [0.125, -70], [0.25, -30], [0.5, -30]],
        "arm_right.rotation": [[0, 30], [0.25, 30], [0.375, 70], [0.5, 30]],
        "Hands.position": [[0, [0, 0.55]]],
        "head.rotation": [[0, -4], [0.25, 4], [0.5, -4]],
        "rig.position": [[0, [0, 0]], [0.25, [0, 0.05]], [0.5, [0, 0]]],
    })
    bear = play(2.4, {  # rocks the teddy bear in his arms, eyes closed
        "arm_left.rotation": [[0, -30], [1.2, -40], [2.4, -30]],
        "arm_right.rotation": [[0, 30], [1.2, 40], [2.4, 30]],
        "Hands.position": [[0, [-0.1, 0.95]], [1.2, [0.1, 0.95]], [2.4, [-0.1, 0.95]]],
        "Hands.rotation": [[0, 10], [1.2, -10], [2.4, 10]],
        "rig.rotation": [[0, 3], [1.2, -3], [2.4, 3]],
        "head.rotation": [[0, 8], [1.2, -8], [2.4, 8]],
        "eyes": [[0, "closed"]],
        "mouth": [[0, "shut"]],
    })
    tricks = [("Dino", "play_dino", 1.0, dino), ("Gudok", "play_horn", 0.6, horn), ("Box", "play_box", 0.8, box),
              ("Dram", "play_drum", 0.5, drum), ("Bear", "play_bear", 2.4, bear)]
    states = [{"name": "idle", "clip": IDLE},
              {"name": "appearance", "clip": clip(P, f"{L} appearance", 2.0, True, bow,
                                                  [{"time": 0, "function": "f_Inactive"}])}]
    transitions = [{"from": "*", "to": "appearance", "conditions": on("appearance"), "to_self": False}]
    for flag, state, length, tracks in tricks:
        states.append({"name": state, "clip": clip(P, f"{L} {state}", length, True, tracks)})
        transitions.append({"from": "*", "to": state, "conditions": on(flag), "to_self": False})
    transitions.append({"from": "appearance", "to": "idle", "conditions": off("appearance")})
    for flag, state, _, _ in tricks:
        transitions.append({"from": state, "to": "idle", "conditions": off(flag)})
    params = [flag_param(n) for n in ("appearance", "Dino", "Gudok", "Box", "Dram", "Bear")]
    write("Clown", {"about": "Pedro the clown: his bow (appearance) and a loop for each toy while he plays with it. "
                             "Written by tools/art/circus_tricks.py.",
                    "parameters": params, "default_state": "idle", "states": states, "transitions": transitions})


# ---------------------------------------------------------------------------------------- the juggler
def juggler():
    extra = {"Juggle": "Juggle", "J1": "Juggle/J1", "J2": "Juggle/J2", "J3": "Juggle/J3"}
    P = rig_paths("mc_slon", extra)
    L = "mc_slon"
    ready_l, ready_r = -100, 100
    ready = {  # arms up and open, looking up: ready to catch
        "arm_left.rotation": [[0, ready_l], [0.8, ready_l - 6], [1.6, ready_l]],
        "arm_right.rotation": [[0, ready_r], [0.8, ready_r + 6], [1.6, ready_r]],
        "head.rotation": [[0, 0], [0.8, 3], [1.6, 0]],
        "rig.scale": [[0, [1, 1]], [0.8, [1.01, 1.03]], [1.6, [1, 1]]],
        "eyes": [[0, "open"], [1.2, "closed"], [1.32, "open"]],
    }
    catch = {  # a little hop as the ball lands in her hands
        "rig.position": [[0, [0, 0]], [0.15, [0, 0.25]], [0.35, [0, 0]], [0.5, [0, 0]]],
        "arm_left.rotation": [[0, ready_l], [0.15, ready_l - 15], [0.5, ready_l]],
        "arm_right.rotation": [[0, ready_r], [0.15, ready_r + 15], [0.5, ready_r]],
        "eyes": [[0, "happy"]],
        "mouth": [[0, "open"], [0.45, "shut"]],
    }
    lose = {  # oh no: a shake of the head, arms down
        "arm_left.rotation": [[0, ready_l], [0.3, -20], [1.0, -20]],
        "arm_right.rotation": [[0, ready_r], [0.3, 20], [1.0, 20]],
        "head.rotation": [[0, 0], [0.2, 10], [0.4, -10], [0.6, 10], [0.8, -6], [1.0, 0]],
        "rig.scale": [[0, [1, 1]], [0.3, [1.03, 0.96]], [1.0, [1, 1]]],
        "eyes": [[0, "closed"]],
        "mouth": [[0, "open"], [0.9, "shut"]],
    }
    bow = {
        "rig.rotation": [[0, 0], [0.5, -10], [1.0, 0], [2.0, 0]],
        "arm_left.rotation": [[0, -20], [0.6, -150], [1.0, -140], [1.4, -150], [2.0, -20]],
        "arm_right.rotation": [[0, 20], [0.6, 150], [1.0, 140], [1.4, 150], [2.0, 20]],
        "eyes": [[0, "happy"]],
        "mouth": [[0, "open"], [1.8, "shut"]],
    }
    # Juggling: three balls in a cascade over her head, hands in turn.
    T = 1.2
    arc = [[-1.9, 2.9], [0, 5.9], [1.9, 2.9], [0, 2.6]]
    juggle = {
        "arm_left.rotation": [[0, -90], [T / 4, -120], [T / 2, -90], [3 * T / 4, -120], [T, -90]],
        "arm_right.rotation": [[0, 120], [T / 4, 90], [T / 2, 120], [3 * T / 4, 90], [T, 120]],
        "rig.position": [[0, [0, 0]], [T / 2, [0, 0.06]], [T, [0, 0]]],
        "eyes": [[0, "happy"]],
        "mouth": [[0, "open"]],
        "Juggle.position": [[0, [0, 0]]],
    }
    for k, ball in enumerate(("J1", "J2", "J3")):
        # each ball a third of a cycle behind the one before (phases 0, 1/3, 2/3 along the loop)
        shift = k * T / 3
        shifted = []
        for i in range(13):
            t = T * i / 12
            u = ((t + shift) % T) / T * 4
            a, b = arc[int(u) % 4], arc[(int(u) + 1) % 4]
            f = u - int(u)
            shifted.append([round(t, 4), [round(a[0] + (b[0] - a[0]) * f, 3), round(a[1] + (b[1] - a[1]) * f, 3)]])
        juggle[f"{ball}.position"] = shifted
    states = [
        {"name": "idle", "clip": IDLE},
        {"name": "appearance", "clip": clip(P, f"{L} appearance", 2.0, True, bow)},
        {"name": "slon_idle", "clip": clip(P, f"{L} slon_idle", 1.6, True, ready)},
        {"name": "catch", "clip": clip(P, f"{L} catch", 0.5, False, catch)},
        {"name": "lose", "clip": clip(P, f"{L} lose", 1.0, False, lose)},
        {"name": "juggle", "clip": clip(P, f"{L} juggle", T, True, juggle)},
    ]
    transitions = [
        {"from": "*", "to": "juggle", "conditions": on("isEnd"), "to_self": False},
        {"from": "*", "to": "lose", "conditions": on("lose"), "to_self": False},
        {"from": "*", "to": "catch", "conditions": on("catch"), "to_self": False},
        {"from": "*", "to": "appearance", "conditions": on("appearance"), "to_self": False},
        {"from": "juggle", "to": "idle", "conditions": off("isEnd")},
        {"from": "appearance", "to": "idle", "conditions": off("appearance")},
        {"from": "idle", "to": "slon_idle", "conditions": on("slon_idle")},
        {"from": "slon_idle", "to": "idle", "conditions": off("slon_idle")},
        {"from": "catch", "to": "slon_idle", "exit_time": 1, "conditions": off("catch")},
        {"from": "lose", "to": "slon_idle", "exit_time": 1, "conditions": off("lose")},
    ]
    params = [flag_param(n) for n in ("appearance", "slon_idle", "catch", "lose", "isEnd")]
    write("Juggler", {"about": "The juggler: her bow, ready to catch, a catch, a miss and juggling after the win. "
                               "Written by tools/art/circus_tricks.py.",
                      "parameters": params, "default_state": "idle", "states": states, "transitions": transitions})


# --------------------------------------------------------------------------------------- the audience
def audience():
    sit = {"length": 2.0, "loop": True, "curves": [
        {"path": "", "property": "scale", "interpolation": "smooth", "keys": [[0, [1, 1]], [1.0, [1.02, 0.98]], [2.0, [1, 1]]]},
        {"path": "HandL", "property": "active", "keys": [[0, False]]},
        {"path": "HandR", "property": "active", "keys": [[0, False]]},
    ]}
    clap = {"length": 0.4, "loop": True, "curves": [
        {"path": "", "property": "scale", "interpolation": "smooth", "keys": [[0, [1, 1]], [0.2, [0.97, 1.06]], [0.4, [1, 1]]]},
        {"path": "HandL", "property": "active", "keys": [[0, True]]},
        {"path": "HandR", "property": "active", "keys": [[0, True]]},
        {"path": "HandL", "property": "position", "interpolation": "smooth", "keys": [[0, [-0.5, 0.3]], [0.2, [-0.14, 0.36]], [0.4, [-0.5, 0.3]]]},
        {"path": "HandR", "property": "position", "interpolation": "smooth", "keys": [[0, [0.5, 0.3]], [0.2, [0.14, 0.36]], [0.4, [0.5, 0.3]]]},
        {"path": "HandL", "property": "rotation", "keys": [[0, 20], [0.2, -10], [0.4, 20]]},
        {"path": "HandR", "property": "rotation", "keys": [[0, -20], [0.2, 10], [0.4, -20]]},
    ]}
    write("Audience", {"about": "A child in the audience: sits and watches, claps while \"bravo\" is on. "
                                "Written by tools/art/circus_tricks.py.",
                       "parameters": [flag_param("bravo")], "default_state": "sit",
                       "states": [{"name": "sit", "clip": sit}, {"name": "clap", "clip": clap}],
                       "transitions": [{"from": "sit", "to": "clap", "conditions": on("bravo")},
                                       {"from": "clap", "to": "sit", "conditions": off("bravo")}]})


def main():
    strongman()
    clown()
    juggler()
    audience()
    print("wrote the circus trick animators")


if __name__ == "__main__":
    main()
