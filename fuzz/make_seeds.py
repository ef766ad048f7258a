#!/usr/bin/env python3
"""Remakes the checked-in seed corpora in fuzz/corpus/ from a built vimble.

    fuzz/make_seeds.py build/vimble

The property files and their JSON forms come from the program itself
(`vimble new`, then `convert` after editing the JSON), so the seeds follow the
record layout whatever it becomes. Edge cases are written out by hand.
"""

import json
import pathlib
import struct
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"


def run(vimble, *args):
    subprocess.run([vimble, *args], check=True)


def descriptions(vimble, work):
    """name -> JSON description, each a variation on `vimble new`."""
    run(vimble, "new", str(work / "new.dat"))
    base = json.loads(subprocess.run([vimble, "show", str(work / "new.dat")], check=True,
                                     capture_output=True, text=True).stdout)
    trunk = base["levels"][0]

    def level(**changes):
        lv = dict(trunk)
        lv.update(changes)
        return lv

    user_leaf = list(trunk["LengthProfile"])
    # Signature 3 1 4 5, four points (N = 3), coordinates x*50+50, y*50+50.
    user_leaf[0:13] = [3, 1, 4, 5, 3, 50, 50, 75, 90, 50, 100, 25, 90]
    bad_leaf = list(user_leaf)
    bad_leaf[4] = 9
    return {
        "one_level": [trunk],
        "three_levels": [
            level(),
            level(MaxDiameter=60.0, Length=2.5, LengthCuts=4, ChildMin=2, ChildMax=3),
            level(MaxDiameter=50.0, Length=0.8, LengthCuts=2, LeafNumber=12, LeafType=3),
        ],
        "leaves": [level(LeafNumber=20, LeafType=0, LeafDistNoise=20.0, AbsoluteDir=True)],
        "user_leaf": [level(LengthProfile=user_leaf, LeafNumber=8, LeafType=9)],
        "bad_user_leaf": [level(LengthProfile=bad_leaf, LeafNumber=8, LeafType=9)],
        "odd_numbers": [level(LengthCuts=-1, DiameterCuts=0, ChildMin=-5, ChildMax=32767,
                              Length=-1.5e-300, LengthNoise=1e300, AbsoluteAngle=True)],
    }


def property_seeds(vimble, work, levels_by_name):
    dat = CORPUS / "dat"
    js = CORPUS / "json"
    for name, levels in levels_by_name.items():
        src = work / (name + ".json")
        src.write_text(json.dumps({"levels": levels}))
        run(vimble, "convert", str(src), str(dat / (name + ".dat")))
        run(vimble, "convert", str(dat / (name + ".dat")), str(js / (name + ".json")))
    one = (dat / "one_level.dat").read_bytes()
    (dat / "truncated.dat").write_bytes(one + one[:700])
    (dat / "empty.dat").write_bytes(b"")


JSON_EDGES = {
    "empty_list.json": b'{"levels": []}',
    "duplicate_key.json": b'{"levels":[1,{"A":1,"A":2}]}',
    "not_utf8.json": b'{"levels": [\xff\xfe]}',
    "deep.json": b'{"levels": ' + b"[" * 200 + b"]" * 200 + b"}",
    "huge_number.json": b'{"levels": [{"LengthCuts": 1e999}]}',
    "unterminated.json": b'{"levels": [{"Length": "\\u12',
}

SETTINGS = {
    "written.ini": (
        "[Font]\nName=MS Sans Serif\nSize=10\nBold=0\n\n"
        "[Slider]\nDeviation=0.3\nQuants=10\nAverage=10\nConstant=100\nPointDraw=1\n\n"
        "[LeafSet]\nGrdInterval=10\nGrdVisble=0\nSnapTo=0\n\n"
        "[View]\nCurZradians=0.314159265358979\nCurXYradians=-0.628318530717959\n"
        "UsrZradians=0\nUsrXYradians=0\nZoom=10\nAutoRedraw=1\nDrawWidth=1\n"
    ).encode(),
    "crlf.ini": b"[font]\r\nname = Sans \r\nsize=0x0C\r\nBOLD=1\r\n[VIEW]\r\nZoom=2.5E1\r\n",
    "edges.ini": (
        b"Orphan=1\n; a comment\n[Font]\nName=a\rb\nName=second\n[Slider]\n"
        b"Deviation=1.6E38\nQuants=40000\nAverage=-0x10\nConstant=256\n"
        b"[View]\nZoom=1e-40\nCurZradians=nan\nUsrZradians=1e309\nAutoRedraw=yes\n"
        b"[LeafSet\nGrdInterval=7\n[]\n=empty key\n"
    ),
    "long_name.ini": b"[Font]\nName=" + "\u00e9".encode() * 254 + b" x\n",
}


def plant_seed(seed, levels, *edits):
    return struct.pack("<QB", seed, levels - 1) + b"".join(edits)


def edit(level, field, *value):
    return bytes([level, field, *value])


# Field numbers in stored order (see visitLevelFields).
LENGTH_PROFILE, CHILD_PROFILE, LEAF_PROFILE = 1, 8, 13
LENGTH_CUTS, DIAMETER_CUTS, LEAF_TYPE = 14, 15, 16
LENGTH, LENGTH_NOISE = 18, 22
CHILD_MIN, CHILD_MAX, LEAF_NUMBER = 28, 29, 30
USER_LEAF = 33




PLANT = {
    "trunk.bin": plant_seed(1, 1),
    "two_levels.bin": plant_seed(2, 2, edit(0, CHILD_MIN, 2, 0), edit(0, CHILD_MAX, 4, 0)),
    "four_levels.bin": plant_seed(3, 4, edit(0, LENGTH_CUTS, 3), edit(1, LENGTH_CUTS, 2),
                                  edit(2, LENGTH_CUTS, 1), edit(3, LEAF_NUMBER, 5, 0)),
    "leaves.bin": plant_seed(4, 2, edit(1, LEAF_NUMBER, 30, 0), edit(1, LEAF_TYPE, 4),
                             edit(0, LEAF_NUMBER, 3, 0)),
    "user_leaf.bin": plant_seed(5, 1, edit(0, USER_LEAF, 4, 50, 50, 80, 90, 50, 100, 20, 90,
                                           40, 60, 0, 0, 0, 0),
                                edit(0, LEAF_TYPE, 9), edit(0, LEAF_NUMBER, 0xD0, 0x07)),
    "profiles.bin": plant_seed(6, 2, edit(0, CHILD_PROFILE, 2, 0, 0, 30),
                               edit(1, LEAF_PROFILE, 1, 10, 90, 0),
                               edit(1, LENGTH_PROFILE, 5, 7, 0, 0)),
    "odd_numbers.bin": plant_seed(7, 2, edit(0, LENGTH_CUTS, 0xFF), edit(1, DIAMETER_CUTS, 0),
                                  edit(0, LENGTH, 15), edit(1, LENGTH_NOISE, 13)),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    vimble = str(pathlib.Path(sys.argv[1]).resolve())
    for target in ("dat", "json", "settings", "plant"):
        (CORPUS / target).mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        property_seeds(vimble, pathlib.Path(tmp), descriptions(vimble, pathlib.Path(tmp)))
    for name, text in JSON_EDGES.items():
        (CORPUS / "json" / name).write_bytes(text)
    for name, text in SETTINGS.items():
        (CORPUS / "settings" / name).write_bytes(text)
    for name, data in PLANT.items():
        (CORPUS / "plant" / name).write_bytes(data)


if __name__ == "__main__":
    main()
