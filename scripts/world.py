#!/usr/bin/env python3
"""Builds the world of the gameplay scene and lays out every level's course on it.

    scripts/world.py            rewrites assets/scenes/gameplay.json and assets/scripts/levels/

The world is the scene's "World" subtree (ground pieces, roads, the river, bridges, buildings,
props) plus the "Ground" slab; each level's mission objects are moved onto its course. The
walkthroughs in assets/scripts/levels/ are written from the same course data, so a course and
the script that plays it never drift apart. Running it twice gives the same files.

Ground heights are raised pieces and ramps (static boxes), not a heightfield: the level start poses
need a handful of hilltops at fixed heights, which boxes give exactly, they need nothing that the
physics and the renderer do not already have, and a ramp is a road a player can see.

x is east, z is north, y is up; a heading (yaw) of 0 faces +z, 90 faces +x.
"""
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "assets", "scenes", "gameplay.json")
SCRIPTS = os.path.join(ROOT, "assets", "scripts", "levels")

# ---------------------------------------------------------------- palette

MAT = {
    "Grass": [0.38, 0.62, 0.27],
    "Meadow": [0.47, 0.68, 0.3],
    "Field": [0.72, 0.62, 0.3],
    "Dirt": [0.55, 0.42, 0.28],
    "Road": [0.25, 0.25, 0.27],
    "RoadLine": [0.95, 0.95, 0.9],
    "Water": [0.2, 0.45, 0.75],
    "Sand": [0.86, 0.79, 0.58],
    "Rock": [0.5, 0.48, 0.45],
    "Quay": [0.6, 0.6, 0.58],
    "Wall": [0.93, 0.89, 0.8],
    "WallRed": [0.72, 0.33, 0.25],
    "WallBlue": [0.55, 0.7, 0.85],
    "WallYellow": [0.95, 0.85, 0.5],
    "Roof": [0.62, 0.22, 0.18],
    "RoofGrey": [0.35, 0.36, 0.4],
    "Barn": [0.66, 0.16, 0.12],
    "Wood": [0.55, 0.38, 0.2],
    "Fence": [0.85, 0.82, 0.75],
    "Trunk": [0.4, 0.27, 0.15],
    "Leaves": [0.2, 0.48, 0.2],
    "LeavesLight": [0.4, 0.6, 0.22],
    "Metal": [0.7, 0.72, 0.75],
    "Lamp": [1.0, 0.95, 0.7],
    "CowWhite": [0.95, 0.95, 0.93],
    "CowBlack": [0.12, 0.12, 0.12],
    "Churn": [0.82, 0.84, 0.86],
    "Sign": [0.15, 0.4, 0.2],
    "SignText": [1.0, 1.0, 1.0],
    "Window": [0.55, 0.75, 0.9],
    "Door": [0.35, 0.22, 0.12],
    "Tyre": [0.08, 0.08, 0.08],
    "Kerb": [0.85, 0.2, 0.2],
    "Flag": [0.95, 0.95, 0.95],
    "VanWhite": [0.97, 0.97, 0.97],
    "VanBlue": [0.15, 0.35, 0.8],
    "CarRed": [0.8, 0.12, 0.1],
    "CarBlack": [0.15, 0.15, 0.18],
    "TruckGreen": [0.2, 0.45, 0.25],
    "Hull": [0.9, 0.9, 0.92],
    "HullRed": [0.75, 0.15, 0.12],
    "Glass": [0.3, 0.45, 0.6],
    "IceCream": [0.98, 0.75, 0.85],
}


def mat(name):
    return [name, MAT[name]]


# ---------------------------------------------------------------- object builders


def r(v):
    return [round(float(c), 3) + 0.0 for c in v]


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, tag=None, active=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = r(pos)
    if rot is not None:
        o["rotation"] = r(rot)
    if scale is not None:
        o["scale"] = r(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(shape, material):
    return {"type": "MeshRenderer", "fields": {"shape": shape, "materials": [mat(material)]}}


def solid():
    return {"type": "BoxCollider"}


def shape(name, kind, material, pos, size, rot=None, collide=False):
    comps = [mesh(kind, material)]
    if collide:
        comps.append(solid())
    return obj(name, pos, rot, size, comps)


def box(name, material, pos, size, rot=None, collide=False):
    return shape(name, "box", material, pos, size, rot, collide)


def round_solid(name, material, pos, size):
    """A solid cylinder: a square box inside its round side, so a car stops at it."""
    return obj(name, pos, None, size, [mesh("cylinder", material),
                                       {"type": "BoxCollider", "fields": {"size": [0.8, 2, 0.8]}}])


def flowing(o, speed):
    """Water whose texture drifts: speed in texture tiles a second. Boats float on it (Water)."""
    o["components"].append({"type": "repeattex", "fields": {"scrollSpeed": speed}})
    o["components"].append({"type": "Water"})
    return o


def no_road(o, bed_y):
    """Water is no road: a vehicle that goes in, from the surface down to the bed at bed_y, is on a
    forbidden surface (tag "road"), so the level ends there. Boats float on it unharmed."""
    y, thick = o["position"][1], o["scale"][1]
    top = y + 0.5
    o["tag"] = "road"
    o["components"].append({"type": "BoxCollider", "fields": {
        "size": [1, round((top - bed_y) / thick, 3), 1], "center": [0, round(((top + bed_y) / 2 - y) / thick, 3), 0],
        "isTrigger": True}})
    return o


def solid_above(o, extra):
    """The object's box solid, and `extra` metres more of it over its top face (in its own axes),
    where nothing is drawn."""
    thick = o["scale"][1]
    o["components"].append({"type": "BoxCollider", "fields": {
        "size": [1, round((thick + extra) / thick, 3), 1], "center": [0, round(extra / 2 / thick, 3), 0]}})
    return o


def group(name, children, pos=None):
    return obj(name, pos, children=children)


# ---------------------------------------------------------------- the land

SOUTH_TOP = 0.0
NORTH_TOP = -3.25  # the north bank, where the delivery cut-scenes stand
RIVER_Z = (280.0, 300.0)
WATER_Y = -4.2
BED_Y = -7.0
SEA_X = -300.0  # the sea lies west of this, north of the river's line
SLOPE = math.tan(math.radians(11.0))
RAIL_HEIGHT = 1.1  # a bridge's parapet over its deck
# How far over the deck the parapet stops a vehicle, higher than the wall drawn: a van that leaves
# the south bank's edge at top speed (120 km/h) flies 0.8 m higher than it rides on the deck, the
# bottom of its body clear of a 1.1 m wall
RAIL_GUARD = 2.6
GROUND_DEPTH = 12.0  # the south land reaches down past the river bed: its edge is the river's bank


class Hill:
    """A raised flat hilltop with one ramp down to the ground, on one side, at `at` along that side
    (its middle when left out), `width` wide, at `slope` degrees (the drivable 11 when left out)."""

    def __init__(self, name, x0, x1, z0, z1, top, ramp_side, at=None, width=9.0, slope=None):
        self.name, self.x0, self.x1, self.z0, self.z1, self.top = name, x0, x1, z0, z1, top
        self.ramp_width = width
        cx = (x0 + x1) / 2 if at is None else at
        cz = (z0 + z1) / 2 if at is None else at
        run = top / (SLOPE if slope is None else math.tan(math.radians(slope)))
        # the ramp's top edge on the hill and its foot on the ground
        if ramp_side == "south":
            self.ramp = ((cx, top, z0), (cx, 0.0, z0 - run))
        elif ramp_side == "north":
            self.ramp = ((cx, top, z1), (cx, 0.0, z1 + run))
        elif ramp_side == "east":
            self.ramp = ((x1, top, cz), (x1 + run, 0.0, cz))
        else:
            self.ramp = ((x0, top, cz), (x0 - run, 0.0, cz))

    def contains(self, x, z):
        return self.x0 <= x <= self.x1 and self.z0 <= z <= self.z1

    def ramp_height(self, x, z):
        (ax, ay, az), (bx, by, bz) = self.ramp
        dx, dz = bx - ax, bz - az
        length = math.hypot(dx, dz)
        t = ((x - ax) * dx + (z - az) * dz) / (length * length)
        side = abs((x - ax) * dz - (z - az) * dx) / length
        if 0 <= t <= 1 and side <= self.ramp_width / 2:
            return ay + (by - ay) * t
        return None


# Hilltops under the level start poses that sit above the ground (each a little under its pose).
# Each start faces its way down: full gas from the start drives along the course. The mill hill's
# top runs south ahead of level 3's start, along its road to its ramp; the lookout's ramp runs south
# in front of level 5's start, past the water tower; the water tower's top runs north ahead of level
# 10's start to its ramp east; the park gate's short ramp north is in front of levels 6 and 9, down
# to the river road.
HILLS = [
    # its ramp as wide again as the road on it plus a van: a van whose wheels run along the road's
    # edge clears the walls at the ramp's sides by two metres
    Hill("HillFarm", 61, 111, 42, 84, 27.85, "south", width=12),  # levels 2 and 4
    Hill("MillHill", 186, 219, 60, 98, 23.45, "south"),  # level 3
    Hill("Lookout", 230, 249, 148, 176, 25.55, "south", at=239.8),  # level 5
    Hill("WaterTower", 250, 272, 104, 190, 14.8, "east", at=178),  # level 10
    Hill("Depot", 268, 288, 78, 100, 4.5, "north"),  # level 8
    Hill("ParkGate", 240, 290, 218, 246, 6.43, "north", at=258, width=16, slope=16.3),  # levels 6 and 9
]
# The river road along the south bank, from the bay lane past the east bridge to the park: the park
# gate's ramp comes down onto it. A low wall stands between it and the water.
RIVER_ROAD_Z = 271.0
# The painted way on a hilltop to its ramp, where it is not straight from the hill's middle.
TOP_ROADS = {"Lookout": [(239.8, 170)], "WaterTower": [(256.2, 108), (256.2, 178)], "ParkGate": [(262, 232)]}

def ground(x, z):
    """The height of the drivable ground at (x, z)."""
    best = None
    for h in HILLS:
        if h.contains(x, z):
            best = h.top
        rh = h.ramp_height(x, z)
        if rh is not None and (best is None or rh > best):
            best = rh
    if best is not None:
        return best
    for b in BRIDGES:
        y = b.height(x, z)
        if y is not None:
            return y
    if z > RIVER_Z[1] and x > SEA_X:
        return NORTH_TOP
    if z >= RIVER_Z[0]:
        return BED_Y
    return SOUTH_TOP


class Bridge:
    """A deck across the river: it leaves the south bank at its edge, level with it (a deck that
    started lower came out of the ground a step under the bank's edge, which a van drove off into
    the air and back against as a wall), and comes down to the north bank past its edge."""

    def __init__(self, name, x, width=10.0):
        self.name, self.x, self.width = name, x, width
        self.a = (x, SOUTH_TOP, RIVER_Z[0])
        self.b = (x, NORTH_TOP, RIVER_Z[1] + 6)

    def deck(self, z):
        """The height of the deck's plane at z, carried on past its ends."""
        t = (z - self.a[2]) / (self.b[2] - self.a[2])
        return self.a[1] + (self.b[1] - self.a[1]) * t

    def height(self, x, z):
        if abs(x - self.x) <= self.width / 2 and self.a[2] <= z <= self.b[2]:
            return self.deck(z)
        return None


BRIDGES = [Bridge("VillageBridge", 0.0), Bridge("EastBridge", 224.0)]


def slab(name, material, x0, x1, z0, z1, top, thickness=2.0):
    return box(name, material, ((x0 + x1) / 2, top - thickness / 2, (z0 + z1) / 2),
               (x1 - x0, thickness, z1 - z0), collide=True)


def incline(name, material, a, b, width, thickness=1.0, collide=True):
    """A box whose top face runs from a to b (world points), width wide."""
    ax, ay, az = a
    bx, by, bz = b
    dx, dy, dz = bx - ax, by - ay, bz - az
    horiz = math.hypot(dx, dz)
    length = math.hypot(horiz, dy)
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, horiz))
    # the centre sits half a thickness under the middle of the top face
    nx = math.sin(math.radians(pitch)) * math.sin(math.radians(yaw))
    ny = math.cos(math.radians(pitch))
    nz = math.sin(math.radians(pitch)) * math.cos(math.radians(yaw))
    c = ((ax + bx) / 2 - nx * thickness / 2, (ay + by) / 2 - ny * thickness / 2, (az + bz) / 2 - nz * thickness / 2)
    return box(name, material, c, (width, thickness, length + 0.5), rot=(pitch, yaw, 0), collide=collide)


def road(name, a, b, width=8.0, material="Road"):
    """A flat road strip drawn on the ground from a to b (x, z); no collider, the ground carries it."""
    ax, az = a
    bx, bz = b
    y = max(ground(ax, az), ground(bx, bz)) + 0.03
    length = math.hypot(bx - ax, bz - az)
    yaw = math.degrees(math.atan2(bx - ax, bz - az))
    return box(name, material, ((ax + bx) / 2, y, (az + bz) / 2), (width, 0.04, length + width * 0.5), rot=(0, yaw, 0))


# ---------------------------------------------------------------- props
#
# Every prop stands on the ground at (x, z): one builder, and a table of what each kind is made of
# (its parts in its own axes, from the kind's parameters) and whether it is turned to a heading.

def text_mesh(name, pos, scale, text):
    return obj(name, pos, None, scale, [{"type": "TextMesh", "fields": {"text": text}}])


def _house(wall="Wall", w=8, d=7, h=5, roof="Roof"):
    return [
        box("Walls", wall, (0, h / 2, 0), (w, h, d), collide=True),
        box("RoofLeft", roof, (-w / 4, h + 1.0, 0), (w / 2 + 0.8, 0.4, d + 0.8), rot=(0, 0, 28)),
        box("RoofRight", roof, (w / 4, h + 1.0, 0), (w / 2 + 0.8, 0.4, d + 0.8), rot=(0, 0, -28)),
        box("Door", "Door", (0, 1.1, d / 2 + 0.05), (1.2, 2.2, 0.1)),
        box("WindowL", "Window", (-w / 4 - 0.3, h * 0.6, d / 2 + 0.05), (1.4, 1.2, 0.1)),
        box("WindowR", "Window", (w / 4 + 0.3, h * 0.6, d / 2 + 0.05), (1.4, 1.2, 0.1)),
    ]


def _fence(length):
    posts = []
    n = max(1, int(length // 4))
    for i in range(n + 1):
        posts.append(box("Post%d" % i, "Fence", (0, 0.6, -length / 2 + i * length / n), (0.15, 1.2, 0.15), collide=True))
    posts.append(box("RailTop", "Fence", (0, 1.0, 0), (0.08, 0.12, length), collide=True))
    posts.append(box("RailLow", "Fence", (0, 0.5, 0), (0.08, 0.12, length), collide=True))
    return posts


def _churns(n=3):
    kids = []
    for i in range(n):
        kids.append(shape("Churn%d" % i, "cylinder", "Churn", (i * 0.7, 0.45, 0), (0.5, 0.45, 0.5)))
        kids.append(shape("Lid%d" % i, "cylinder", "Churn", (i * 0.7, 0.95, 0), (0.3, 0.06, 0.3)))
    return kids


def _parked_car(colour="CarRed"):
    kids = [box("Body", colour, (0, 0.75, 0), (1.8, 0.8, 4.2), collide=True),
            box("Cabin", "Glass", (0, 1.4, -0.2), (1.6, 0.6, 2.2))]
    for wn, wx, wz in (("WheelFL", -0.85, 1.3), ("WheelFR", 0.85, 1.3), ("WheelBL", -0.85, -1.3), ("WheelBR", 0.85, -1.3)):
        kids.append(shape(wn, "cylinder", "Tyre", (wx, 0.38, wz), (0.76, 0.15, 0.76), rot=(0, 0, 90)))
    return kids


# kind: (turned to a heading, the parameters after the heading in call order, the parts)
PROPS = {
    "tree": (False, ("size", "light"), lambda size=1.0, light=False: [
        box("Trunk", "Trunk", (0, 1.5 * size, 0), (0.5 * size, 3 * size, 0.5 * size), collide=True),
        shape("Crown", "sphere", "LeavesLight" if light else "Leaves", (0, 4.2 * size, 0),
              (3.4 * size, 3.6 * size, 3.4 * size))]),
    "house": (True, ("wall", "w", "d", "h", "roof"), _house),
    "shop": (True, ("wall", "label"), lambda wall, label: [
        box("Walls", wall, (0, 3, 0), (10, 6, 8), collide=True),
        box("FlatRoof", "RoofGrey", (0, 6.2, 0), (10.6, 0.4, 8.6)),
        box("Shopfront", "Window", (0, 1.8, 4.05), (7, 2.4, 0.1)),
        box("Awning", "Kerb", (0, 3.4, 4.6), (8, 0.15, 1.4), rot=(15, 0, 0)),
        box("SignBoard", "Sign", (0, 4.8, 4.1), (7, 1.2, 0.2)),
        text_mesh("SignText", (0, 4.8, 4.25), (0.4, 0.4, 0.4), label)]),
    "barn": (True, (), lambda: [
        box("Walls", "Barn", (0, 3.5, 0), (12, 7, 16), collide=True),
        box("RoofLeft", "RoofGrey", (-3.2, 8.2, 0), (7.4, 0.4, 16.8), rot=(0, 0, 35)),
        box("RoofRight", "RoofGrey", (3.2, 8.2, 0), (7.4, 0.4, 16.8), rot=(0, 0, -35)),
        box("DoorFrame", "Fence", (0, 2.5, 8.05), (6, 5, 0.1)),
        box("Door", "Wood", (0, 2.4, 8.1), (5.4, 4.6, 0.1))]),
    "silo": (False, (), lambda: [
        # solid: a square inside the round tank, so a car stops at it instead of driving in
        obj("Tank", (0, 5, 0), None, (4, 5, 4), [mesh("cylinder", "Metal"),
                                                 {"type": "BoxCollider", "fields": {"size": [0.8, 2, 0.8]}}]),
        shape("Cap", "sphere", "Metal", (0, 10, 0), (4, 2, 4))]),
    "fence": (True, ("length",), _fence),
    "cow": (True, (), lambda: [
        box("Body", "CowWhite", (0, 1.1, 0), (0.9, 0.8, 1.8), collide=True),
        box("Patch", "CowBlack", (0.2, 1.3, 0.2), (0.55, 0.5, 0.7)),
        box("Head", "CowWhite", (0, 1.35, 1.05), (0.45, 0.45, 0.55)),
        box("Nose", "IceCream", (0, 1.25, 1.35), (0.35, 0.2, 0.1)),
        box("LegFL", "CowBlack", (-0.3, 0.35, 0.7), (0.15, 0.7, 0.15)),
        box("LegFR", "CowBlack", (0.3, 0.35, 0.7), (0.15, 0.7, 0.15)),
        box("LegBL", "CowBlack", (-0.3, 0.35, -0.7), (0.15, 0.7, 0.15)),
        box("LegBR", "CowBlack", (0.3, 0.35, -0.7), (0.15, 0.7, 0.15))]),
    "churns": (False, ("n",), _churns),
    "lamp": (False, (), lambda: [
        round_solid("Pole", "Metal", (0, 2.5, 0), (0.15, 2.5, 0.15)),
        shape("Light", "sphere", "Lamp", (0, 5.2, 0), (0.6, 0.6, 0.6))]),
    "sign": (True, ("text",), lambda text: [
        box("Post", "Wood", (0, 1.2, 0), (0.2, 2.4, 0.2), collide=True),
        box("Board", "Sign", (0, 2.4, 0.12), (3.2, 1.0, 0.1)),
        text_mesh("Text", (0, 2.4, 0.2), (0.25, 0.25, 0.25), text)]),
    "parked_car": (True, ("colour",), _parked_car),
    "windmill": (False, (), lambda: [
        round_solid("Tower", "Wall", (0, 6, 0), (3, 6, 3)),
        shape("Cap", "sphere", "Roof", (0, 12.3, 0), (3.2, 2, 3.2)),
        box("SailA", "Wood", (0, 12, 1.8), (0.6, 11, 0.15), rot=(0, 0, 20)),
        box("SailB", "Wood", (0, 12, 1.8), (0.6, 11, 0.15), rot=(0, 0, 110))]),
}


def prop(kind, name, x, z, *args):
    """A prop of `kind` on the ground at (x, z); a turned kind takes its heading first, then the
    kind's own parameters in order (those left out keep their defaults)."""
    turned, params, parts = PROPS[kind]
    yaw = None
    if turned:
        yaw, args = (args[0] if args else 0), args[1:]
    kids = parts(**dict(zip(params, args)))
    return obj(name, (x, ground(x, z), z), None if yaw is None else (0, yaw, 0), children=kids)


def fence(name, a, b):
    """A fence from a to b (x, z)."""
    (ax, az), (bx, bz) = a, b
    yaw = math.degrees(math.atan2(bx - ax, bz - az))
    return prop("fence", name, (ax + bx) / 2, (az + bz) / 2, yaw, math.hypot(bx - ax, bz - az))


# ---------------------------------------------------------------- the roads

# Road centre lines (x, z). The courses below drive along them.
SOUTH_ROADS = [
    ("MainStreet", (0, -120), (0, 272)),
    ("SouthRoad", (-262, -120), (352, -120)),
    ("FarmLane", (-262, 220), (0, 220)),
    ("WestLane", (-262, -215), (-262, 220)),
    ("EastRoad", (224, -120), (224, 272)),
    ("ParkRoad", (224, 200), (480, 200)),
    ("ParkEast", (480, 200), (480, 262)),
    ("ParkNorth", (323, 262), (480, 262)),
    ("ParkGateLink", (323, 241), (323, RIVER_ROAD_Z)),
    ("RiverRoad", (180, RIVER_ROAD_Z), (323, RIVER_ROAD_Z)),
    ("ParkGateSouth", (323, 241), (323, 200)),
    ("HillFarmLink", (86, -92), (86, -120)),
    ("MillLink", (202.5, -55), (202.5, -60)),
    ("MillLinkEast", (202.5, -60), (224, -60)),
    ("LookoutLane", (239.8, 17), (239.8, -70)),
    ("TowerLink", (352, 178), (352, -120)),
    ("DepotLink", (278, 124), (278, 200)),
    # the dairy's back yard, off Farm Lane (level 2's goal)
    ("DairyYard", (-55, 220), (-55, 192)),
    # the old lane south of the hill farm's junction, closed (level 4's hazard)
    ("OldLane", (86, -120), (86, -160)),
    # the bay lane by the mill, west of the East Road (level 9's bays)
    ("BayLink", (180, 200), (224, 200)),
    ("BayLane", (180, RIVER_ROAD_Z), (180, -50)),
]
NORTH_ROADS = [
    ("NorthBank", (-182, 320), (300, 320)),
    ("NorthLane", (-170, 320), (-170, 460)),
    ("IceCreamLane", (-170, 460), (-20, 460)),
    ("HarbourRoad", (-290, 320), (-182, 320)),
    ("NorthBridgeRoad", (0, 306), (0, 320)),
    ("EastBridgeRoad", (224, 306), (224, 320)),
]


# Farm tracks round fields, where the computer's cars drive their rounds (x, z corners in driving
# order): the enemies of levels 1, 2, 4, 5, 7, 8 and 10, and level 5's barrel truck, east of the
# lookout lane in sight of its bays. Each is a closed loop of its own, off every level's course.
FIELD_TRACKS = {
    "WheatFieldTrack": [(-120, 60), (-60, 60), (-60, 140), (-120, 140)],  # level 1
    "SouthFieldTrack": [(120, -160), (250, -160), (250, -215), (120, -215)],  # levels 2, 4 and 10
    "LookoutFieldTrack": [(258, 30), (258, -95), (330, -95), (330, 30)],  # level 5's barrel truck
    "EastFieldTrack": [(400, 100), (450, 100), (450, 60), (400, 60)],  # level 5
    "NorthBankTrack": [(60, 360), (110, 360), (110, 410), (60, 410)],  # level 7
    "TowerFieldTrack": [(400, -40), (450, -40), (450, -90), (400, -90)],  # level 8
}
TRACK_BEND = 10.0  # each corner cut this far along both sides, so a car takes it without leaving the track


# Level 12's enemy boats cruise a round of the harbour's open water, west of the pier and east of the
# buoy channel the ship runs up (x, z corners in sailing order).
HARBOUR_ROUND = [(-475, 325), (-405, 325), (-400, 385), (-440, 425), (-478, 395)]


def track_loop(track):
    """A field track's way round: its corners cut, two points a corner (arriving, leaving)."""
    return cut_corners(FIELD_TRACKS[track])


def cut_corners(pts):
    out = []
    for i, (x, z) in enumerate(pts):
        for (ox, oz) in (pts[i - 1], pts[(i + 1) % len(pts)]):
            d = math.hypot(ox - x, oz - z)
            out.append((x + (ox - x) / d * TRACK_BEND, z + (oz - z) / d * TRACK_BEND))
    return out


def build_roads():
    kids = []
    for name, a, b in SOUTH_ROADS + NORTH_ROADS:
        kids.append(road(name, a, b))
    for name in FIELD_TRACKS:
        pts = track_loop(name)
        for i in range(len(pts)):
            kids.append(road(name + str(i), pts[i], pts[(i + 1) % len(pts)], 8, "Dirt"))
    # the ramps are roads too
    for h in HILLS:
        way = TOP_ROADS.get(h.name, [((h.x0 + h.x1) / 2, (h.z0 + h.z1) / 2)]) + [(h.ramp[0][0], h.ramp[0][2])]
        for i in range(len(way) - 1):
            kids.append(road(h.name + "Top" + ("" if i == 0 else str(i)), way[i], way[i + 1], 8))
    # the river road's wall, open at the east bridge
    for name, x0, x1 in (("RiverWallWest", 176, 219), ("RiverWallEast", 229, 327)):
        kids.append(box(name, "Rock", ((x0 + x1) / 2, 0.45, RIVER_Z[0] - 2), (x1 - x0, 0.9, 0.6), collide=True))
    return group("Roads", kids)


def hill_walls(h, height=0.9):
    """A low stone wall round a hilltop, open where its ramp starts."""
    walls = []
    gap = h.ramp_width + 1.2  # closed by the walls along the ramp's sides
    rx, _, rz = h.ramp[0]
    edges = {"S": ((h.x0, h.z0), (h.x1, h.z0)), "N": ((h.x0, h.z1), (h.x1, h.z1)),
             "W": ((h.x0, h.z0), (h.x0, h.z1)), "E": ((h.x1, h.z0), (h.x1, h.z1))}
    for side, ((ax, az), (bx, bz)) in edges.items():
        along_x = az == bz
        on_ramp = (along_x and abs(az - rz) < 0.01) or (not along_x and abs(ax - rx) < 0.01)
        lo, hi = (ax, bx) if along_x else (az, bz)
        spans = [(lo, hi)]
        if on_ramp:
            mid = rx if along_x else rz
            spans = [(lo, mid - gap / 2), (mid + gap / 2, hi)]
        for i, (a, b) in enumerate(spans):
            if b - a <= 0.1:
                continue
            c = (a + b) / 2
            pos = (c, h.top + height / 2, az) if along_x else (ax, h.top + height / 2, c)
            size = (b - a, height, 0.6) if along_x else (0.6, height, b - a)
            walls.append(box(h.name + "Wall" + side + str(i), "Rock", pos, size, collide=True))
    return walls


def ramp_sides(h, height=0.9, until=1.0):
    """A low wall along each side of a ramp, from the hilltop's wall down to where the ramp is
    `until` over the ground and its box, a metre thick, meets the ground. Without them the hill's
    wall stopped half a metre short of the ramp's edge: a van whose wheels ran along the road's edge
    dropped a wheel off the hill there and hung on the edge, and one that left the ramp's side fell
    to the ground, or drove in under the ramp and stuck between it and the ground. Under a ramp
    stays open: the depot's road passes under the water tower's."""
    (ax, ay, az), (bx, by, bz) = h.ramp
    run = math.hypot(bx - ax, bz - az)
    dx, dz = (bx - ax) / run, (bz - az) / run
    t = (ay - until) / (ay - by)
    ex, ey, ez = ax + (bx - ax) * t, ay + (by - ay) * t, az + (bz - az) * t
    off = h.ramp_width / 2 + 0.3
    # the walls begin at the hilltop's edge, level with the end of the hill's wall beside them (a box
    # from incline() reaches a quarter metre past its ends, which on the hilltop was a corner a van
    # at the ramp's edge caught on head-on)
    back = 0.25 / math.hypot(run, ay - by) * run
    sx, sy, sz = ax + dx * back, ay - (ay - by) * back / run, az + dz * back
    kids = []
    for name, sgn in (("L", 1), ("R", -1)):
        nx, nz = -dz * sgn * off, dx * sgn * off
        kids.append(incline(h.name + "RampWall" + name, "Rock", (sx + nx, sy + height, sz + nz),
                            (ex + nx, ey + height, ez + nz), 0.6, height + 0.5))
    return kids


def build_land():
    kids = []
    # the north bank and the river; the "Ground" slab carries the south
    kids.append(slab("NorthBank", "Meadow", SEA_X, 1000, RIVER_Z[1], 1000, NORTH_TOP, 4))
    kids.append(slab("RiverBed", "Sand", SEA_X, 1000, RIVER_Z[0], RIVER_Z[1], BED_Y, 2))
    # the harbour and the sea are shallow: their floor lies just under the water
    # (deep enough to close the step down to the river bed where the river meets the sea)
    kids.append(slab("SeaBed", "Sand", -1000, SEA_X, RIVER_Z[0], 1000, WATER_Y - 0.6, WATER_Y - 0.6 - BED_Y + 2))
    kids.append(no_road(flowing(box("River", "Water", ((SEA_X + 1000) / 2, WATER_Y, sum(RIVER_Z) / 2), (1000 - SEA_X, 0.05, RIVER_Z[1] - RIVER_Z[0])), 0.12), BED_Y))
    kids.append(no_road(flowing(box("Sea", "Water", ((-1000 + SEA_X) / 2, WATER_Y, (RIVER_Z[0] + 1000) / 2), (1000 + SEA_X, 0.05, 1000 - RIVER_Z[0])), 0.03), WATER_Y - 0.6))
    # banks: a sloped edge down to the water on both sides
    kids.append(incline("SouthBankEdge", "Sand", (SEA_X, SOUTH_TOP, RIVER_Z[0] - 0.01), (SEA_X, BED_Y, RIVER_Z[0] + 4), 2, collide=False))
    for h in HILLS:
        kids.append(slab(h.name, "Grass", h.x0, h.x1, h.z0, h.z1, h.top, h.top + 1))
        kids.append(incline(h.name + "Ramp", "Road", h.ramp[0], h.ramp[1], h.ramp_width))
        kids.extend(hill_walls(h))
        kids.extend(ramp_sides(h))
    for b in BRIDGES:
        kids.append(incline(b.name, "Quay", b.a, b.b, b.width))
        # parapets from the deck up, over the water and the north bank's edge: nothing slips under
        # them; they start a metre short of the south bank's edge, where the deck leaves the bank, so
        # the river road passes the bridge's foot
        z0, z1 = RIVER_Z[0] - 1, b.b[2]
        for side in (-1, 1):
            x = b.x + side * (b.width / 2 + 0.2)
            kids.append(solid_above(incline(b.name + ("RailW" if side < 0 else "RailE"), "Metal",
                                            (x, b.deck(z0) + RAIL_HEIGHT, z0), (x, b.deck(z1) + RAIL_HEIGHT, z1),
                                            0.4, RAIL_HEIGHT + 0.3, collide=False), RAIL_GUARD - RAIL_HEIGHT))
    return group("Land", kids)


def build_village():
    kids = []
    # Main Street, z 20 .. 260: shops and houses on both sides
    shops = [("Bakery", "WallYellow"), ("Grocer", "WallBlue"), ("PostOffice", "WallRed"), ("Butcher", "Wall"),
             ("Cafe", "WallYellow"), ("Hardware", "WallBlue")]
    for i, (label, wall) in enumerate(shops):
        z = 40 + i * 24
        side = -1 if i % 2 == 0 else 1
        kids.append(prop("shop", "Shop" + label, side * 16, z, 90 if side < 0 else -90, wall, label))
        kids.append(prop("house", "House%dW" % i, -16 * side, z + 12, 90 if side > 0 else -90,
                          ["Wall", "WallRed", "WallBlue", "WallYellow"][i % 4]))
    for i in range(10):
        z = 10 + i * 26
        kids.append(prop("lamp", "LampW%d" % i, -6, z))
        kids.append(prop("lamp", "LampE%d" % i, 6, z))
    kids.append(prop("parked_car", "ParkedCar1", -8, 70, 0, "CarRed"))
    kids.append(prop("parked_car", "ParkedCar2", 8, 130, 180, "VanBlue"))
    kids.append(prop("parked_car", "ParkedCar3", -8, 160, 0, "CarBlack"))
    # the dairy at the north end of Main Street
    kids.append(obj("Dairy", (-26, 0, 200), (0, 90, 0), children=[
        box("Hall", "Wall", (0, 4, 0), (20, 8, 14), collide=True),
        box("Roof", "RoofGrey", (0, 8.3, 0), (21, 0.6, 15)),
        box("Band", "Sign", (0, 6.5, 7.05), (20, 1.2, 0.1)),
        obj("Name", (0, 6.5, 7.2), None, (0.6, 0.6, 0.6), [{"type": "TextMesh", "fields": {"text": "MILFORD DAIRY"}}]),
        box("Gate", "Metal", (0, 2.5, 7.1), (8, 5, 0.2)),
    ]))
    kids.append(prop("silo", "DairySilo", -40, 214))
    kids.append(prop("churns", "DairyChurns", -14, 192, 4))
    kids.append(prop("sign", "VillageSign", 6, -20, 0, "Milford"))
    kids.append(prop("sign", "ClosedSign", 92, -126, 0, "Road closed"))
    kids.append(prop("sign", "YardSign", -61, 214, 0, "Dairy yard"))
    # the depot at the south end (level 10's goal)
    kids.append(obj("Depot", (100, 0, -140), (0, 0, 0), children=[
        box("Shed", "WallBlue", (0, 3, 0), (14, 6, 10), collide=True),
        box("Roof", "RoofGrey", (0, 6.3, 0), (15, 0.5, 11)),
        obj("Name", (0, 4.8, 5.2), None, (0.5, 0.5, 0.5), [{"type": "TextMesh", "fields": {"text": "MILK DEPOT"}}]),
    ]))
    return group("Village", kids)


def farm(name, x, z, yaw, cows=4, with_mill=False, paddock=-1, house=(-12, 4)):
    """A farm's barn, house and silo at (x, z), its cows in a fenced paddock south of them
    (paddock=-1) or north (paddock=1), whichever side its road does not run; its house at `house`
    from (x, z)."""
    kids = [prop("barn", "Barn", x + 14, z, yaw), prop("house", "Farmhouse", x + house[0], z + house[1], yaw, "Wall"),
            prop("silo", "Silo", x + 26, z - 6)]
    near, far = z + paddock * 12, z + paddock * 28
    for i in range(cows):
        kids.append(prop("cow", "Cow%d" % i, x + 4 + (i % 3) * 3.5, z + paddock * (18 + (i // 3) * 4), (i * 67) % 360))
    kids.append(fence("FenceA", (x - 4, near), (x + 16, near)))
    kids.append(fence("FenceB", (x - 4, near), (x - 4, far)))
    kids.append(fence("FenceC", (x + 16, near), (x + 16, far)))
    kids.append(fence("FenceD", (x - 4, far), (x + 16, far)))
    kids.append(prop("churns", "Churns", x - 4, z - 6, 3))
    if with_mill:
        kids.append(prop("windmill", "Windmill", x - 30, z + 10))
    return group(name, kids)


def build_countryside():
    kids = [
        farm("WestFarm", -300, -205, 90, 6, True),
        # its house east of the barn: level 2's start looks out of the yard from in front of where
        # a house west of the barn stood, and the camera under its instruction panel stood in that roof
        farm("HillFarmYard", 75, 75, 0, 3, paddock=1, house=(31, 3)),
        farm("NorthBankFarm", -70, 336, 180, 4, paddock=1),
        farm("RiverFarm", -140, 360, 180, 3),
        # west of the north lane's end, clear of level 7's finish and the camera that shows it
        farm("TopFarm", -228, 455, 90, 5),
        farm("EastFarm", 245, 336, 180, 2, paddock=1),
    ]
    # fields and hedgerows of trees along the lanes
    kids.append(box("WheatField", "Field", (-130, 0.02, 100), (180, 0.04, 120)))
    kids.append(box("Pasture", "Meadow", (-130, 0.02, -40), (180, 0.04, 120)))
    trees = []
    i = 0
    for z in range(-100, 221, 30):
        trees.append(prop("tree", "WestTree%d" % i, -272, z, 1.1))
        i += 1
    for x in range(-240, 0, 30):
        trees.append(prop("tree", "LaneTree%d" % i, x, 230, 1.0, True))
        i += 1
    for x in range(-240, 340, 40):
        trees.append(prop("tree", "SouthTree%d" % i, x, -132, 1.0, i % 2 == 0))
        i += 1
    for z in range(-100, 270, 35):
        trees.append(prop("tree", "EastTree%d" % i, 232, z, 1.0))
        i += 1
    for x in range(-160, 300, 45):
        trees.append(prop("tree", "BankTree%d" % i, x, 330, 0.9, True))
        i += 1
    for x in range(-150, -20, 18):
        trees.append(prop("tree", "LaneTree%d" % i, x, 472, 0.8, True))
        trees.append(prop("tree", "LaneTree%d" % (i + 1), x + 9, 448, 0.8))
        i += 2
    for z in range(340, 455, 24):
        trees.append(prop("tree", "NorthLaneTree%d" % i, -182, z, 1.0))
        i += 1
    kids.append(group("Trees", trees))
    kids.append(fence("IceCreamLaneFence", (-150, 468), (-30, 468)))
    kids.append(prop("sign", "SignWestFarm", -254, 0, 0, "West Farm"))
    kids.append(prop("sign", "SignHarbour", -175, 312, -90, "Harbour"))
    kids.append(prop("sign", "SignPark", 230, 205, 90, "Park"))
    return group("Countryside", kids)


def build_harbour():
    kids = [
        slab("Quay", "Quay", -330, -290, 300, 420, NORTH_TOP),
        box("Pier", "Wood", (-360, NORTH_TOP - 0.3, 340), (60, 0.6, 8), collide=True),
        box("CraneFoot", "Metal", (-310, NORTH_TOP + 6, 400), (2, 12, 2)),
        box("CraneArm", "Kerb", (-320, NORTH_TOP + 12, 400), (24, 1, 1)),
        box("Warehouse", "WallRed", (-305, NORTH_TOP + 4, 370), (16, 8, 24), collide=True),
        box("WarehouseRoof", "RoofGrey", (-305, NORTH_TOP + 8.3, 370), (17, 0.6, 25)),
    ]
    for i, z in enumerate(range(430, 900, 60)):
        kids.append(shape("Buoy%d" % i, "sphere", "Kerb", (-470 if i % 2 else -530, WATER_Y + 0.3, z), (1.2, 1.2, 1.2)))
    return group("Harbour", kids)


def build_park():
    kids = [box("ParkLawn", "Meadow", (390, 0.02, 230), (190, 0.04, 80))]
    i = 0
    for x in range(334, 480, 22):
        for z in (214, 252):
            kids.append(prop("tree", "ParkTree%d" % i, x + (i % 3) * 3, z, 0.9 + (i % 3) * 0.15, i % 2 == 1))
            i += 1
    kids.append(shape("Pond", "cylinder", "Water", (400, 0.05, 224), (20, 0.05, 8)))
    kids.append(box("Bandstand", "Wall", (350, 0.5, 232), (8, 1, 8), collide=True))
    kids.append(prop("sign", "ParkSign", 330, 205, 0, "Milford Park"))
    return group("Park", kids)


def build_bike_course():
    # the motorbike course of level 11: a diamond loop round (-500, -500)
    pts = [(-478.787, -365.65), (-365.65, -478.787), (-521.213, -634.35), (-634.35, -521.213)]
    kids = []
    for i in range(4):
        a, b = pts[i], pts[(i + 1) % 4]
        kids.append(road("Track%d" % i, a, b, 10, "Dirt"))
    for i, (x, z) in enumerate(pts):
        kids.append(shape("TyreStack%d" % i, "cylinder", "Tyre", (x * 1.03 + 15, 0.6, z * 1.03 + 15), (2, 0.6, 2)))
        kids.append(box("Flag%d" % i, "Flag", (x, 3, z + 8), (0.1, 6, 0.1)))
    kids.append(prop("sign", "BikeSign", -505, -480, 45, "Motocross"))
    return group("BikeCourse", kids)


TRAIL = [(441.421, -658.579), (526.274, -573.726), (639.411, -686.863), (526.274, -800.0), (413, -686.5),
         (300.0, -573.726), (186.863, -686.863), (300.0, -800.0), (390.51, -709.49)]


def build_trail():
    kids = []
    for i in range(len(TRAIL)):
        a, b = TRAIL[i], TRAIL[(i + 1) % len(TRAIL)]
        kids.append(road("Trail%d" % i, a, b, 9, "Dirt"))
    # a tree outside each bend of the eight, away from its middle (trees are solid; the two points
    # where the trail crosses itself have none)
    cx = sum(x for x, _ in TRAIL) / len(TRAIL)
    cz = sum(z for _, z in TRAIL) / len(TRAIL)
    for i, (x, z) in enumerate(TRAIL):
        dx, dz = x - cx, z - cz
        out = math.hypot(dx, dz)
        if out < 80:
            continue
        kids.append(prop("tree", "TrailTree%d" % i, x + 14 * dx / out, z + 14 * dz / out, 1.2))
    kids.append(prop("sign", "TrailSign", 430, -640, 45, "Figure of Eight"))
    return group("Trail", kids)


def build_jetski_park():
    kids = [box("ParkGround", "Sand", (-560, 0.02, -50), (320, 0.04, 340))]
    for name, a, b in (("Lane0", (-420, 100), (-680, 100)), ("Lane1", (-680, 100), (-680, -200)),
                       ("Lane2", (-680, -200), (-450, -200)), ("Lane3", (-450, -200), (-450, -110))):
        kids.append(road(name, a, b, 10, "Road"))
    for i in range(12):
        kids.append(box("Kerb%d" % i, "Kerb", (-690 + (i % 2) * 20, 0.25, 90 - i * 25), (1, 0.5, 6)))
    kids.append(prop("sign", "JetSkiSign", -420, 110, -90, "Jet-Ski Park"))
    return group("JetSkiPark", kids)


def build_world():
    # The walls round the whole world (the south slab alone would wall off the river).
    edge = {"type": "WorldEdge", "fields": {"size": [2000, 0, 2000]}}
    return obj("World", comps=[edge], children=[build_land(), build_roads(), build_village(), build_countryside(),
                                  build_harbour(), build_park(), build_bike_course(), build_trail(),
                                  build_jetski_park()])


# ---------------------------------------------------------------- vehicle looks
#
# Each vehicle's body is built from primitives inside its collider box, as a child "Look"; wheels
# sit on pivots (a steered wheel's pivot turns) and carry a white spoke so their turning shows.


def wheel(name, pos, radius, width, vehicle=None, steers=False):
    tyre_comps = [mesh("cylinder", "Tyre")]
    if vehicle:
        tyre_comps.append({"type": "WheelSpin", "fields": {"vehicle": {"ref": vehicle}, "radius": radius,
                                                             "steers": steers}})
    tyre = obj(name, None, (0, 0, 90), (radius * 2, width, radius * 2), tyre_comps, [
        box("Spoke", "Flag", (0, 0, 0), (0.95, 1.08, 0.14)),
        box("Spoke2", "Flag", (0, 0, 0), (0.14, 1.08, 0.95))])
    return obj(name + "Pivot", pos, children=[tyre])


def four_wheels(w, h, l, cy, vehicle, radius=0.36, width=0.28):
    y = cy - h / 2 + radius - 0.05
    x = w / 2 - width / 2 + 0.02
    z = l / 2 - radius - 0.35
    return [wheel("WheelFL", (-x, y, z), radius, width, vehicle, True),
            wheel("WheelFR", (x, y, z), radius, width, vehicle, True),
            wheel("WheelBL", (-x, y, -z), radius, width, vehicle),
            wheel("WheelBR", (x, y, -z), radius, width, vehicle)]


def van_look(size, center, vehicle):
    w, h, l = size
    cy = center[1]
    base = cy - h / 2 + 0.45
    return obj("CarLook", children=[
        box("Chassis", "VanWhite", (0, base + 0.15, 0), (w - 0.1, 0.4, l - 0.1)),
        box("Body", "VanWhite", (0, base + 0.95, -0.7), (w - 0.1, 1.3, l - 1.7)),
        box("Stripe", "VanBlue", (0, base + 0.85, -0.7), (w - 0.06, 0.28, l - 1.66)),
        box("Cab", "VanWhite", (0, base + 0.7, l / 2 - 0.85), (w - 0.16, 0.8, 1.3)),
        box("Windscreen", "Glass", (0, base + 0.78, l / 2 - 0.19), (w - 0.3, 0.5, 0.06), rot=(-15, 0, 0)),
        box("SideWindowL", "Glass", (-(w / 2 - 0.07), base + 0.8, l / 2 - 0.85), (0.04, 0.4, 0.9)),
        box("SideWindowR", "Glass", (w / 2 - 0.07, base + 0.8, l / 2 - 0.85), (0.04, 0.4, 0.9)),
        box("RearDoors", "VanBlue", (0, base + 0.95, -(l / 2 - 0.03)), (w - 0.3, 1.1, 0.04)),
        box("Bumper", "Metal", (0, base - 0.05, l / 2 - 0.02), (w, 0.2, 0.12)),
        box("LampL", "Lamp", (-(w / 2 - 0.3), base + 0.3, l / 2 + 0.01), (0.3, 0.15, 0.05)),
        box("LampR", "Lamp", (w / 2 - 0.3, base + 0.3, l / 2 + 0.01), (0.3, 0.15, 0.05)),
        obj("MilkSign", (0, base + 1.2, -(l / 2 + 0.02)), (0, 180, 0), (0.3, 0.3, 0.3),
            [{"type": "TextMesh", "fields": {"text": "MILK"}}]),
    ] + four_wheels(w, h, l, cy, vehicle))


def car_look(size, center, paint, vehicle, stripe=None):
    w, h, l = size
    cy = center[1]
    base = cy - h / 2 + 0.4
    kids = [box("Body", paint, (0, base + 0.2, 0), (w - 0.1, 0.55, l - 0.1)),
            box("Cabin", "Glass", (0, base + 0.72, -0.2), (w - 0.3, 0.5, l * 0.48)),
            box("Roof", paint, (0, base + 1.0, -0.2), (w - 0.26, 0.08, l * 0.5)),
            box("Bumper", "Metal", (0, base, l / 2 - 0.02), (w, 0.18, 0.1)),
            box("LampL", "Lamp", (-(w / 2 - 0.3), base + 0.25, l / 2 + 0.01), (0.3, 0.12, 0.05)),
            box("LampR", "Lamp", (w / 2 - 0.3, base + 0.25, l / 2 + 0.01), (0.3, 0.12, 0.05))]
    if stripe:
        kids.append(box("Stripe", stripe, (0, base + 0.49, 0), (0.4, 0.02, l - 0.12)))
    return obj("Look", children=kids + four_wheels(w, h, l, cy, vehicle))


def truck_look(size, center, paint, vehicle, flatbed=False):
    w, h, l = size
    cy = center[1]
    base = cy - h / 2 + 0.5
    kids = [box("Frame", "CarBlack", (0, base + 0.1, 0), (w - 0.2, 0.3, l - 0.2)),
            box("Cab", paint, (0, base + 0.85, l / 2 - 0.9), (w - 0.1, 1.3, 1.6)),
            box("Windscreen", "Glass", (0, base + 1.1, l / 2 - 0.08), (w - 0.4, 0.6, 0.05)),
            box("Bed", "Wood" if flatbed else paint, (0, base + 0.35, -0.9), (w - 0.1, 0.2 if flatbed else 0.9, l - 2.0))]
    if not flatbed:
        kids.append(box("Tarp", "Quay", (0, base + 1.0, -0.9), (w - 0.2, 0.5, l - 2.1)))
    return obj("Look", children=kids + four_wheels(w, h, l, cy, vehicle, 0.45, 0.35))


def bike_look(size, center, paint, vehicle):
    w, h, l = size
    y0 = center[1] - h / 2
    return obj("Look", children=[
        box("Frame", paint, (0, y0 + 0.6, 0), (0.25, 0.3, l * 0.7)),
        box("Tank", paint, (0, y0 + 0.85, 0.2), (0.35, 0.25, 0.5)),
        box("Seat", "CarBlack", (0, y0 + 0.85, -0.35), (0.3, 0.1, 0.6)),
        box("Bars", "Metal", (0, y0 + 1.05, l * 0.32), (0.7, 0.05, 0.05)),
        shape("Rider", "capsule", "VanBlue", (0, y0 + 1.35, -0.15), (0.45, 0.5, 0.45)),
        shape("Helmet", "sphere", "Kerb", (0, y0 + 1.9, -0.05), (0.32, 0.32, 0.32)),
        wheel("WheelF", (0, y0 + 0.33, l * 0.36), 0.33, 0.12, vehicle, True),
        wheel("WheelB", (0, y0 + 0.33, -l * 0.36), 0.33, 0.14, vehicle),
    ])


def ship_look(size, center, hull="HullRed"):
    w, h, l = size
    y0 = center[1] - h / 2
    return obj("Look", children=[
        box("Hull", hull, (0, y0 + 0.35, 0), (w, 0.7, l * 0.85)),
        box("Bow", hull, (0, y0 + 0.35, l * 0.42), (w * 0.7, 0.7, w * 0.7), rot=(0, 45, 0)),
        box("Deck", "Wood", (0, y0 + 0.72, 0), (w - 0.2, 0.06, l * 0.8)),
        box("Wheelhouse", "Hull", (0, y0 + 1.3, -l * 0.15), (w * 0.6, 1.1, l * 0.3)),
        box("Windows", "Glass", (0, y0 + 1.5, -l * 0.15 + l * 0.15 + 0.01), (w * 0.5, 0.35, 0.04)),
        shape("Funnel", "cylinder", "Kerb", (0, y0 + 2.2, -l * 0.28), (0.4, 0.5, 0.4)),
    ])


def tricycle_look():
    # the "Body" child carries the ride's bounce; the look hangs under it
    return [("Body", obj("Look", children=[
                box("IceBox", "IceCream", (0, 0.15, 0.35), (1.0, 0.6, 0.8)),
                shape("Umbrella", "cylinder", "Kerb", (0, 1.3, 0.35), (1.2, 0.05, 1.2)),
                box("Pole", "Metal", (0, 0.8, 0.35), (0.05, 1.0, 0.05)),
                box("Frame", "Metal", (0, -0.2, -0.2), (0.15, 0.15, 1.2)),
                box("Saddle", "CarBlack", (0, 0.2, -0.55), (0.25, 0.08, 0.3)),
                shape("Rider", "capsule", "WallYellow", (0, 0.7, -0.6), (0.42, 0.45, 0.42)),
                shape("Head", "sphere", "IceCream", (0, 1.25, -0.6), (0.3, 0.3, 0.3)),
                shape("FrontWheel", "cylinder", "Tyre", (0, -0.35, -0.85), (0.6, 0.08, 0.6), rot=(0, 0, 90))])),
            ("Plane033", shape("Tyre", "cylinder", "Tyre", (0, 0, 0), (0.6, 0.1, 0.6), rot=(0, 0, 90))),
            ("Plane034", shape("Tyre", "cylinder", "Tyre", (0, 0, 0), (0.6, 0.1, 0.6), rot=(0, 0, 90)))]


def jetski_look(size, center):
    w, h, l = size
    y0 = center[1] - h / 2
    return obj("Look", children=[
        box("Hull", "WallYellow", (0, y0 + 0.3, 0), (w, 0.5, l)),
        box("Seat", "CarBlack", (0, y0 + 0.65, -0.2), (w * 0.4, 0.2, l * 0.45)),
        box("Bars", "Metal", (0, y0 + 0.9, l * 0.2), (w * 0.8, 0.05, 0.05))])


def person_look(shirt, hat=None):
    kids = [shape("Torso", "capsule", shirt, (0, 1.0, 0), (0.5, 0.55, 0.35)),
            shape("Head", "sphere", "IceCream", (0, 1.75, 0), (0.32, 0.32, 0.32)),
            box("Legs", "CarBlack", (0, 0.35, 0), (0.35, 0.7, 0.25))]
    if hat:
        kids.append(shape("Hat", "cylinder", hat, (0, 1.95, 0), (0.55, 0.04, 0.55)))
    return obj("Look", children=kids)


def dog_look():
    return obj("Look", children=[
        box("Body", "Wood", (0, -0.1, 0), (0.4, 0.35, 0.9)),
        box("Head", "Wood", (0, 0.15, 0.5), (0.3, 0.3, 0.3)),
        box("Tail", "Wood", (0, 0.05, -0.5), (0.06, 0.06, 0.3), rot=(-30, 0, 0))])


GUIDE_OVER_THE_VAN = [0, 2.6, 0.6]  # over the roof, under the chase camera's eye


def guide_pointer(name):
    """One guide pointer: a shaft and a head of two diamonds (one lying flat, one standing), so that it
    reads as an arrow from above and from the side. The pointer itself turns to the target and carries
    no shape of its own; the game leans the shape toward the chase camera as it points away."""
    def part(part_name, pos, size, rot=None):
        return obj(part_name, pos, rot, size, [{"type": "MeshRenderer",
                                                "fields": {"shape": "box", "materials": ["GuideBright"]}}])
    return obj(name, children=[obj("Shape", children=[
        part("Shaft", (0, 0, -0.4), (0.26, 0.26, 1.1)),
        part("HeadFlat", (0, 0, 0.25), (0.8, 0.22, 0.8), (0, 45, 0)),
        part("HeadFin", (0, 0, 0.25), (0.22, 0.8, 0.8), (45, 0, 0))])])


def guide_over_the_van(s):
    """The 3D guide arrow rides over the milk van, where the player sees it turn to the target; the HUD's
    round guide icon turns with it."""
    objs = s.doc["objects"]
    guide = next((o for o in objs if o["name"] == "GuideArrow"), None)
    if guide is not None:
        objs.remove(guide)
        del s.roots["GuideArrow"]
    else:
        guide = next(c for c in s.roots["PlayerCar"]["children"] if c["name"] == "GuideArrow")
    guide["position"] = list(GUIDE_OVER_THE_VAN)
    guide["children"] = [guide_pointer(c["name"]) for c in guide["children"]]
    s.add_child("PlayerCar", guide)
    s.set_field("Model_Truck", "ArrowHandler", "arrow", {"ref": "PlayerCar/GuideArrow"})
    s.set_field("Model_Truck", "ArrowHandler", "icon", {"ref": "HUD/ta"})


def collider_box(o):
    for c in o.get("components", []):
        if c["type"] == "BoxCollider":
            f = c.get("fields", {})
            return f.get("size", [1, 1, 1]), f.get("center", [0, 0, 0])
    return [2, 1.4, 4.4], [0, 0, 0]


def dress_vehicles(s):
    car = s.roots["PlayerCar"]
    car["children"] = [c for c in car.get("children", []) if c["name"] not in ("CarLook", "Look")]
    size, center = collider_box(car)
    s.add_child("PlayerCar", van_look(size, center, "PlayerCar"))

    def walk(o, path):
        yield o, path
        for c in o.get("children", []):
            yield from walk(c, path + "/" + c["name"])

    paints = ["CarBlack", "CarRed", "TruckGreen", "VanBlue", "CarBlack"]
    boat_paints = ["CarBlack", "TruckGreen", "VanBlue", "WallYellow", "Glass"]  # none the ship's red
    for root in list(s.roots.values()):
        if not root["name"].startswith("Level"):
            continue
        for o, path in walk(root, root["name"]):
            types = [c["type"] for c in o.get("components", [])]
            name, tag = o["name"], o.get("tag", "")
            size, center = collider_box(o)
            if tag.startswith("enemy") and "Buoyancy" in types:
                s.add_child(path, ship_look(size, center, boat_paints[(int(tag[5:]) - 1) % len(boat_paints)]))
            elif tag.startswith("enemy") and "CarController" in types:
                k = int(tag[5:]) - 1
                s.add_child(path, car_look(size, center, paints[k % len(paints)], path, "Kerb"))
            elif name == "TrafficCar":
                s.add_child(path, car_look(size, center, "VanBlue", None))
            elif name == "AICar":
                s.add_child(path, truck_look(size, center, "TruckGreen", path))
            elif name == "BarrelTruck":
                s.add_child(path, truck_look(size, center, "CarRed", path))
            elif name == "Model_Trucks_Flatbed":
                s.add_child(path, truck_look(size, center, "VanBlue", None, flatbed=True))
            elif "Motorbike" in types:
                s.add_child(path, bike_look(size, center, "Kerb" if name == "PlayerBike" else "VanBlue", path))
            elif name == "Ship":
                s.add_child(path, ship_look(size, center))
            elif name == "JETSKI":
                s.add_child(path, jetski_look(size, center))
            elif name == "Farmer Animation":
                s.add_child(path, person_look("TruckGreen", "Field"))
            elif name == "Attacker":
                s.add_child(path, dog_look())
            elif name == "ice cram cycle":
                for part, look in tricycle_look():
                    s.add_child(path + "/" + part, look)


# ---------------------------------------------------------------- scene editing helpers


class Scene:
    def __init__(self, doc):
        self.doc = doc
        self.roots = {o["name"]: o for o in doc["objects"]}

    def find(self, path):
        parts = path.split("/")
        o = self.roots[parts[0]]
        chain = [o]
        for p in parts[1:]:
            o = next(c for c in o.get("children", []) if c["name"] == p)
            chain.append(o)
        return chain

    def world_of(self, path):
        chain = self.find(path)
        pos = [0.0, 0.0, 0.0]
        for o in chain:
            if o.get("rotation") and any(o["rotation"]) and o is not chain[-1]:
                raise ValueError(path + ": a rotated parent")
            p = o.get("position", [0, 0, 0])
            pos = [pos[i] + p[i] for i in range(3)]
        return pos

    def place(self, path, world, rot=None):
        chain = self.find(path)
        base = [0.0, 0.0, 0.0]
        for o in chain[:-1]:
            p = o.get("position", [0, 0, 0])
            base = [base[i] + p[i] for i in range(3)]
        chain[-1]["position"] = r([world[i] - base[i] for i in range(3)])
        if rot is not None:
            chain[-1]["rotation"] = r(rot)

    def place_local(self, path, local):
        self.find(path)[-1]["position"] = r(local)

    def move_root_keeping_children(self, name, world):
        """Moves a level object to `world` while its children stay where they are."""
        o = self.roots[name]
        old = o.get("position", [0, 0, 0])
        o["position"] = r(world)
        delta = [old[i] - world[i] for i in range(3)]
        for c in o.get("children", []):
            self._shift(c, delta)

    def _shift(self, o, delta):
        if "position" in o:
            o["position"] = r([o["position"][i] + delta[i] for i in range(3)])
        else:
            # a group at its parent's origin: its children carry the positions
            for c in o.get("children", []):
                self._shift(c, delta)

    def set_field(self, path, comp_type, field, value):
        o = self.find(path)[-1]
        for c in o.get("components", []):
            if c["type"] == comp_type:
                c.setdefault("fields", {})[field] = value
                return
        raise KeyError(path + " has no " + comp_type)

    def add_child(self, path, child):
        o = self.find(path)[-1]
        kids = o.setdefault("children", [])
        for i, c in enumerate(kids):
            if c["name"] == child["name"]:
                kids[i] = child
                return
        kids.append(child)

    def ensure_child(self, path, child):
        """Adds `child` unless the object already has one of that name (whose look others may
        have laid out since)."""
        o = self.find(path)[-1]
        kids = o.setdefault("children", [])
        if not any(c["name"] == child["name"] for c in kids):
            kids.append(child)

    def add_component(self, path, comp):
        o = self.find(path)[-1]
        comps = o.setdefault("components", [])
        for i, c in enumerate(comps):
            if c["type"] == comp["type"]:
                comps[i] = comp
                return
        comps.append(comp)

    def set_root(self, o):
        objs = self.doc["objects"]
        for i, c in enumerate(objs):
            if c["name"] == o["name"]:
                objs[i] = o
                self.roots[o["name"]] = o
                return
        objs.append(o)
        self.roots[o["name"]] = o


def at(x, z, up=1.0):
    return [x, ground(x, z) + up, z]


# ---------------------------------------------------------------- the courses
#
# Each course: the level, the route a player drives (x, z points along the roads), and where the
# mission objects go. The walkthroughs drive the same route.

CAR_START = (0.0, 190.0, 0.0)  # the scene pose of the milk van: the dairy yard, facing north
LANE5, BAYS5 = 239.8, (-8.0, -50.0)  # level 5's bays down the lookout lane


def goal_volume(size=(10, 4, 3)):
    return {"type": "BoxCollider", "fields": {"size": list(size), "isTrigger": True}}


def lay_out_courses(s):
    # ---- the milk van's scene pose (levels 1, 7): the dairy on Main Street
    s.place("PlayerCar", at(CAR_START[0], CAR_START[1], 1.0), (0, CAR_START[2], 0))

    # the staged levels' truck waits in the depot yard, off every road
    s.place("Model_Truck", at(300, 88, 2))

    # ---- level 1: dairy -> Farm Lane -> West Lane -> the west farm gate
    s.place("Level1/wining", at(-262, -205, 1.5))
    s.place("Level1/Route1/Collider1", at(-262, -205, 1))
    # the bobbing arrow keeps its own z (its loop runs from -170 to -180)
    s.place("Level1/arrow1", at(-262, -170, 4))
    s.place("Level1/Windmill", at(-322, -200, 6))
    place_round(s, 1, "WheatFieldTrack", 1)

    # ---- level 2: hill farm -> ramp -> South Road -> Main Street -> Farm Lane -> the dairy's back yard
    s.place("Level2/wining1", at(-55, 200, 1.5))
    s.place("Level2/Route2/Collider2", at(-55, 200, 1))
    # the arrow that turns to the dairy stands on the grass by the yard's gate, not in the air over it
    s.place("Level2/Route2/LookArrow", at(95, 46, 0.5))
    s.place("Level2/SlowZone", at(0, -40, 1.5))
    s.place("Level2/arrow2", at(0, 90, 4))
    s.place("Level2/Billboard", at(60, -128, 4))
    place_round(s, 2, "SouthFieldTrack", 2)

    # ---- level 3: mill hill -> ramp -> East Road north -> east bridge -> north bank
    # (its goal shares the bridge's delivery place with level 8's second stop: both cut-scenes play
    # there, and level 8's object is off in level 3)
    goal3 = at(224, 326, 1.5)
    s.move_root_keeping_children("Level3", [goal3[0], goal3[1] - 1.5, goal3[2]])
    s.place("Level3/wining2", goal3)
    s.place("Level3/Hurdle", at(226.5, 120, 1))
    s.place("Level3/TimePickups3/t1", at(222, 0, 1))
    s.place("Level3/TimePickups3/t2", at(222, 90, 1))
    s.place("Level3/TimePickups3/t3", at(222, 235, 1))
    s.place("Level3/OnFoot3/Man3", at(262, 340, 1))
    s.place("Level3/OnFoot3/Collider3", at(290, 360, 1))
    s.place("Level3/OnFoot3/Follower", at(255, 338, 0))
    s.place_local("Level3/jack", (8, -1.45, 10))
    s.place_local("Level3/arrow3", (-9, 7.25, -400))

    # ---- level 4: hill farm -> ramp -> South Road west past Main Street: two bays by the shops
    spot1 = at(-30, -117, 1)
    spot2 = at(-90, -117, 1)
    s.move_root_keeping_children("Level4", [spot2[0], spot2[1] - 1, spot2[2]])
    s.place("Level4/Parking4/Spot4_0", spot1, (0, 270, 0))
    s.place("Level4/Parking4/Spot4_1", spot2, (0, 180, 0))
    s.place("Level4/Parking4/ParkCam4_0", at(-30, -117, 30), (90, 0, 0))
    s.place("Level4/Parking4/ParkCam4_1", at(-90, -117, 30), (90, 0, 0))
    s.place("Level4/Parking4/ParkAnim4_3", at(-30, -111, 0.5))
    s.place("Level4/Parking4/ParkAnim4_4", at(-90, -111, 0.5))
    s.place("Level4/wining3", at(-40, -150, 1.5))
    # the closed road: straight on at the foot of the hill farm's link, where the old lane goes south
    s.place("Level4/ForbiddenRoad", at(86, -138, 0.5))
    s.place("Level4/OnFoot4/Man4", at(30, 150, 1))
    s.place("Level4/OnFoot4/Collider4", at(40, 170, 1))
    place_round(s, 4, "SouthFieldTrack", 2)

    # ---- level 5: lookout -> ramp south, straight ahead of the start -> two bays down the lookout lane
    s5a = at(LANE5, BAYS5[0], 1)
    s5b = at(LANE5, BAYS5[1], 1)
    s.move_root_keeping_children("Level5", [s5a[0], s5a[1] - 1, s5a[2]])
    s.place("Level5/Parking5/Spot5_2", s5a, (0, 45, 0))
    s.place("Level5/Parking5/Spot5_3", s5b, (0, 45, 0))
    s.place("Level5/Parking5/ParkCam5_2", at(LANE5, BAYS5[0], 30), (90, 0, 0))
    s.place("Level5/Parking5/ParkCam5_3", at(LANE5, BAYS5[1], 30), (90, 0, 0))
    s.place("Level5/Parking5/ParkAnim5_5", at(LANE5 + 6, BAYS5[0], 0.5))
    s.place("Level5/Parking5/ParkAnim5_6", at(LANE5 + 6, BAYS5[1], 0.5))
    # a van stopped at the kerb between the bays
    s.place("Level5/TrafficCar", at(LANE5 + 6.5, (BAYS5[0] + BAYS5[1]) / 2, 1))
    s.place("Level5/OnFoot5/Man5", at(460, 140, 1))
    s.place("Level5/OnFoot5/Collider5", at(470, 120, 1))
    place_round(s, 5, "EastFieldTrack", 3)
    # the barrel truck drives its round of the field east of the lane, heading west along its north
    # side at the start (its route points stood where the level was first made, so it drove across
    # the fields into the mill hill and pushed against it for the rest of the level)
    truck = FIELD_TRACKS["LookoutFieldTrack"]
    lay_route(s, "Level5/BarrelTruck5/Route", "B", track_loop("LookoutFieldTrack"), ["Level5/BarrelTruck5/BarrelTruck"], [0])
    s.place("Level5/BarrelTruck5/BarrelTruck", at((truck[0][0] + truck[-1][0]) / 2, truck[0][1], 1.5), (0, 270, 0))

    # ---- level 6: park gate -> ramp north -> the river road east -> across the park, past the barrier to the finish
    fin6 = at(480, 212, 1.5)
    s.move_root_keeping_children("Level6", [fin6[0], fin6[1] - 1.5, fin6[2]])
    s.place("Level6/Finish Line", fin6, (0, 0, 0))
    s.place("Level6/wining4", at(400, 224, 1.5))
    s.place("Level6/Collider6", at(440, 224, 1.5))
    s.place("Level6/Barrier", at(480, 232, 1))
    s.place("Level6/Crowd", at(494, 212, 0))
    s.place("Level6/OnFoot6/Man6", at(420, 250, 1))

    # ---- level 7: dairy -> village bridge -> north bank (stop) -> north lane -> finish
    fin7 = at(-170, 430, 1.5)
    s.move_root_keeping_children("Level7", [fin7[0], fin7[1] - 1.5, fin7[2]])
    s.place("Level7/Collider4", at(-62, 320, 1.5))
    s.place("Level7/Finish Line", fin7)
    s.place("Level7/Collider72", at(-200, 460, 1.5))
    s.place("Level7/OnFoot7/Man7", at(-120, 380, 1))
    s.place("Level7/OnFoot7/Collider7", at(-100, 400, 1))
    for i in range(25):
        # the rings hang over the north lane and the bank road of stage 2
        if i < 10:
            x, z = -70 - i * 10, 320
        else:
            x, z = -170, 330 + (i - 10) * 6.5
        s.place("Level7/Rings7/Ring%d" % (i + 1), at(x, z, 3), (0, 90 if i < 10 else 0, 0))
        # the trail's arrow k, shown once ring k is passed, hangs over the ring after it
        s.place("Level7/Rings7/Trail/TrailArrow%d" % i, at(x, z, 6.5))
    s.place("Level7/Rings7/Trail/TrailArrow25", [fin7[0], fin7[1] + 5, fin7[2]])
    place_round(s, 7, "NorthBankTrack", 3)

    # ---- level 8: depot -> park road (stop 1) -> east bridge (stop 2) -> north bank west (stop 3)
    # the level object stands at the first stop: the guide points at it in the first stage
    s.move_root_keeping_children("Level8", at(278, 186, 0))
    s.place("Level8/Collider1", at(278, 186, 1.5))
    s.place("Level8/Collider4", at(224, 318, 1.5))
    s.place("Level8/Collider8", at(-62, 320, 1.5))
    s.place("Level8/Finish Line", at(-30, 340, 1.5))
    s.place("Level8/Route8/Collider81", at(224, 318, 1))
    s.place("Level8/Route8/Collider82", at(-62, 320, 1))
    s.place("Level8/OnFoot8/Man8", at(300, 60, 1))
    place_round(s, 8, "TowerFieldTrack", 4)

    # ---- level 9: park gate -> ramp north -> the river road west -> three bays down the bay lane
    # (the lane west of the mill hill, off the East Road that levels 3 and 8 take)
    for name, (x, z) in (("Spot9_2", (180, 170)), ("Spot9_3", (180, 60)), ("Spot9_4", (180, -40))):
        s.place("Level9/Parking9/" + name, at(x, z, 1), (0, 0, 0))
    for name, (x, z) in (("ParkCam9_2", (180, 170)), ("ParkCam9_3", (180, 60)), ("ParkCam9_4", (180, -40))):
        s.place("Level9/Parking9/" + name, at(x, z, 30), (90, 0, 0))
    for name, (x, z) in (("ParkAnim9_5", (174, 170)), ("ParkAnim9_6", (174, 60)), ("ParkAnim9_7", (174, -40))):
        s.place("Level9/Parking9/" + name, at(x, z, 0.5))
    s.place("Level9/Route9/Collider13", at(180, -40, 1))
    s.place("Level9/Model_Trucks_Flatbed", at(192, 130, 2))
    # the other truck hunts the player from the far end of South Road
    s.place("Level9/AICar", at(-200, -120, 1), (0, 90, 0))

    # ---- level 10: water tower -> ramp east -> Tower Link south -> South Road west -> the depot
    s.place("Level10/wining5", at(100, -120, 1.5), (0, 90, 0))
    s.place("Level10/Route10/Collider17", at(100, -120, 1))
    place_round(s, 10, "SouthFieldTrack", 4)

    # ---- level 11: the motorbike course, round the loop to the gate on its last side, short of the start
    s.place("Level11/BikeCourse/PlayerBike", at(-634.35, -521.213, 0), (0, 45, 0))
    s.place("Level11/wining6", at(-592, -563.5, 1.5), (0, 315, 0))
    s.set_field("Level11/wining6", "BoxCollider", "size", [20, 4, 3])

    # ---- level 12: out of the harbour to the buoy gate
    s.place("Level12/ShipCourse/Ship", [-500, WATER_Y - 0.6 + 1, 300])
    s.place("Level12/wining7", [-500, WATER_Y + 1.5, 860])
    s.set_field("Level12/wining7", "BoxCollider", "size", [24, 6, 3])
    place_boats(s, 12, HARBOUR_ROUND)

    # ---- level 13: the tricycle along the north lane to the farmer
    s.place("Level13/TricycleYard/ice cram cycle", at(-160, 460, 0), (0, 90, 0))
    s.place("Level13/TricycleYard/Farmer Animation", at(-30, 464, 0))
    s.place("Level13/Attacker", at(-250, 440, 1.25))
    s.set_field("Level13/Attacker", "attack", "Target", {"ref": "Level13/TricycleYard/ice cram cycle"})
    s.find("Level13/TricycleYard/ice cram cycle")[-1]["tag"] = "myCar"
    # the dog is a body of its own, so that running into the kinematic tricycle is a contact
    s.set_field("Level13/Attacker", "RigidBody", "isKinematic", False)
    s.set_field("Level13/Attacker", "RigidBody", "mass", 30)
    s.set_field("Level13/Attacker", "RigidBody", "useGravity", False)
    s.set_field("Level13/Attacker", "RigidBody", "freezeRotation", True)
    s.set_field("Level13/Attacker", "BoxCollider", "size", [1, 1.4, 1])
    s.place("Level13/SnapRail", at(-100, 470, 0.25))
    s.place("Level13/SnapCart", at(-100, 470, 1.5))
    s.place("Level13/PushZone", at(-70, 452, 1.5))

    # ---- level 14: round the jet-ski park to its exit
    hazards14 = {"SpinPad": (-560, 108, 0.25), "SpinBarrel": (-560, 108, 3), "JumpZone": (-692, -40, 1.5),
                 "SpikeBlock": (-600, -210, 1), "DropBlock": (-520, -190, 1), "UpZone": (-440, -160, 1.5)}
    for name, (x, z, up) in hazards14.items():
        s.place("Level14/" + name, at(x, z, up))
    park14 = {"JETSKI": (-560, 35, -50), "0A": (-550, 40, -70), "Dome": (-530, 0, -50), "JetRamp": (-555, 35, -50),
              "SlowZone14": (-520, 2, -50), "Tile1": (-534, 31, -50), "Tile2": (-528, 31, -50),
              "Tile3": (-522, 31, -50), "Tile4": (-516, 31, -50)}
    for name, p in park14.items():
        s.place("Level14/JetSkiPark14/" + name, list(p))

    # ---- level 15: the bridge sits on the trail's left loop
    # low enough that the trail's riders stay on the ground line over its planks
    s.place("Level15/Bridge", at(243.4, -630.3, 0.75), (0, 45, 0))
    for k in range(1, 5):
        s.add_child("Level15/Bridge/Plank%d" % k, box("Deck", "Wood", (0, 0, 0), (6, 0.3, 2.9)))


def lay_route(s, holder, prefix, pts, drivers, firsts):
    """Route points `prefix`0.. under `holder` at pts (x, z), and each driver's waypoints round
    them all, from the point of `firsts` it drives to first."""
    for i, (x, z) in enumerate(pts):
        s.ensure_child(holder, {"name": "%s%d" % (prefix, i)})
        s.place("%s/%s%d" % (holder, prefix, i), at(x, z, 0))
    for driver, first in zip(drivers, firsts):
        order = [(first + k) % len(pts) for k in range(len(pts))]
        s.set_field(driver, "AiDriver", "waypoints", [{"ref": "%s/%s%d" % (holder, prefix, i)} for i in order])


def place_round(s, n, track, enemies):
    """Level n's enemies on their round of a field track: the k-th (from 1) sets off from the k-th
    corner along the side after it."""
    pts = track_loop(track)
    cars = ["Level%d/Chase%d/Enemy%d_%d" % (n, n, n, k + 1) for k in range(enemies)]
    lay_route(s, "Level%d/Chase%d/EnemyRoute" % (n, n), "P", pts, cars, [(2 * k + 2) % len(pts) for k in range(enemies)])
    for k, car in enumerate(cars):
        s.place(car, at(*pts[2 * k + 1], 1))


def place_boats(s, n, corners):
    """Level n's enemies are boats afloat on a round of open water: the k-th (from 1) sets off from
    the k-th corner along the side after it, and runs from the player's ship more slowly than the
    ship's slow band (20 km/h), so that a player on the lever catches it."""
    pts = cut_corners(corners)
    holder = "Level%d/Chase%d/EnemyRoute" % (n, n)
    boats = ["Level%d/Chase%d/Enemy%d_%d" % (n, n, n, k + 1) for k in range(len(corners))]
    lay_route(s, holder, "P", pts, boats, [(2 * k + 2) % len(pts) for k in range(len(boats))])
    for i, (x, z) in enumerate(pts):
        s.place("%s/P%d" % (holder, i), [x, WATER_Y, z])
    for k, boat in enumerate(boats):
        (x, z), (nx, nz) = pts[2 * k + 1], pts[(2 * k + 2) % len(pts)]
        s.place(boat, [x, WATER_Y, z], (0, round(math.degrees(math.atan2(nx - x, nz - z)), 1), 0))
        s.add_component(boat, {"type": "BoxCollider", "fields": {"size": [2.4, 1.2, 6], "center": [0, 0.6, 0]}})
        s.add_component(boat, {"type": "CarController", "fields": {"boat": True, "maxSpeed": 30, "motorForce": 6000,
                                                                   "turnRate": 45}})
        s.add_component(boat, {"type": "Buoyancy"})
        for field, value in (("targetSpeed", 10), ("fleeRadius", 25), ("fleeSpeed", 16), ("reachRadius", 6)):
            s.set_field(boat, "AiDriver", field, value)


def arm_the_ship(s):
    """The ship rams level 12's enemy boats with a bumper of its own at its bow: the van's chase
    bumper, reading the ship's speed."""
    bumper = next(c for c in s.roots["PlayerCar"]["children"] if c["name"] == "ChaseBumper")
    comps = json.loads(json.dumps(bumper["components"]))
    for c in comps:
        if c["type"] == "BoxCollider":
            c["fields"] = {"size": [3.4, 1.6, 1.2], "isTrigger": True}
        if c["type"] == "enemyhealth":
            c["fields"]["player"] = {"ref": "Level12/ShipCourse/Ship"}
    s.add_child("Level12/ShipCourse/Ship", obj("ChaseBumper", [0, 1.6, 4.3], comps=comps))


def add_goals(s):
    """The bonus levels' goals and what their vehicles need to reach them."""
    # The bike, the ship and the tricycle test their own goal volumes, as the milk van does.
    car_goal = next(c for c in s.roots["PlayerCar"]["components"] if c["type"] == "GameWin")
    for vehicle in ("Level11/BikeCourse/PlayerBike", "Level12/ShipCourse/Ship", "Level13/TricycleYard/ice cram cycle"):
        s.add_component(vehicle, json.loads(json.dumps(car_goal)))
    s.add_child("Level13", obj("FarmerDelivery", at(-34, 460, 1.5), (0, 90, 0), tag="MissionCollider",
                               comps=[goal_volume((8, 4, 3))]))
    s.add_child("Level14", obj("JetSkiParkExit", at(-450, -112, 1.5), tag="MissionCollider",
                               comps=[goal_volume((12, 4, 3)), mesh("box", "Flag")]))
    s.add_child("Level15", obj("TrailFinish", at(186.863, -686.863, 1.5), (0, 45, 0), tag="MissionCollider",
                               comps=[goal_volume((10, 4, 3))]))


# The gates of the courses ridden in order, each (a, b, t): t of the way from point a to point b
# of the course, facing along it. The finish counts only after the last gate.
BIKE_LOOP = [(-634.35, -521.213), (-478.787, -365.65), (-365.65, -478.787), (-521.213, -634.35)]
PARK_LANES = [(-420, 100), (-680, 100), (-680, -200), (-450, -200), (-450, -110)]
COURSE_GATES = {
    # once round the loop: a gate on each side before the finish's
    11: ("wining6", 10, [(BIKE_LOOP[i], BIKE_LOOP[(i + 1) % 4], t) for i, t in ((0, 0.5), (1, 0.5), (2, 0.5), (3, 0.25))]),
    # the lanes round the park past its hazards: the spinning barrel, the jump, the spikes, the lift
    14: ("JetSkiParkExit", 10, [(PARK_LANES[0], PARK_LANES[1], 0.7), (PARK_LANES[1], PARK_LANES[2], 0.27),
                                (PARK_LANES[1], PARK_LANES[2], 0.7), (PARK_LANES[2], PARK_LANES[3], 0.52),
                                (PARK_LANES[3], PARK_LANES[4], 0.33)]),
    # the right loop, the crossing, and the left loop up to the bridge
    15: ("TrailFinish", 9, [(TRAIL[i], TRAIL[i + 1], 0.5) for i in range(5)] + [(TRAIL[5], TRAIL[6], 0.4)]),
}


# where each finish stands (its goal volume is placed in add_goals)
SHORTCUT_TO = {11: (-592, -563.5), 14: (-450, -112), 15: (186.863, -686.863)}


def course_gate(name, a, b, t, width):
    """A gate across the course: a trigger volume as wide as the track and a little more, under a
    red-and-white arch whose solid posts stand clear of the track's edges."""
    x, z = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
    yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
    half = width / 2 + 2.5
    kids = [shape("PostL", "box", "Kerb", (-half, 0.5, 0), (0.5, 5, 0.5), collide=True),
            shape("PostR", "box", "Kerb", (half, 0.5, 0), (0.5, 5, 0.5), collide=True),
            box("Bar", "Flag", (0, 3.1, 0), (2 * half + 0.5, 0.7, 0.4))]
    return obj(name, at(x, z, 2.0), (0, yaw, 0), children=kids,
               comps=[{"type": "BoxCollider", "fields": {"size": [width + 2, 4, 4], "isTrigger": True}},
                      {"type": "CourseGate"}])


def add_course_gates(s):
    for n, (finish, width, gates) in COURSE_GATES.items():
        names = ["Gate%d_%d" % (n, k + 1) for k in range(len(gates))]
        kids = [course_gate(name, a, b, t, width) for name, (a, b, t) in zip(names, gates)]
        s.add_child("Level%d" % n, obj("Course%d" % n, children=kids, comps=[{"type": "Course", "fields": {
            "gates": [{"ref": "Level%d/Course%d/%s" % (n, n, name)} for name in names],
            "finish": {"ref": "Level%d/%s" % (n, finish)}}}]))


def _rect(s, path, pos=None, size=None):
    fields = next(c for c in s.find(path)[-1]["components"] if c["type"] == "AnchoredRect").setdefault("fields", {})
    if pos is not None:
        fields["anchoredPosition"] = pos
    if size is not None:
        fields["size"] = size


def add_bonus_way(s):
    """Level 10's game-complete dialog leads on to the bonus levels, as the next button does, and is
    laid out as the level-complete dialog: the bonus button where that one has Next, the time and
    the new-best badge over it, the subtitle under the title."""
    dialog = "ResultDialogs/GameCompleteDialog"
    s.add_child(dialog, obj("BonusBtn", comps=[
        {"type": "Sprite", "fields": {"sprite": "button_bonus"}},
        {"type": "SpriteButton", "fields": {"onClick": [[{"ref": "GamePlay"}, "GameController", "NextLevelBtnUp"]]}},
        {"type": "TextLabel", "fields": {"text": "Bonus levels", "fontSize": 28, "bold": True, "color": [1, 1, 1, 1]}},
        {"type": "AnchoredRect", "fields": {"anchoredPosition": [0, -85], "size": [320, 100]}}]))
    _rect(s, dialog, size=[720, 480])
    _rect(s, dialog + "/Subtitle", pos=[0, 88])
    _rect(s, dialog + "/ReplayBtn", pos=[-160, -190])
    _rect(s, dialog + "/MenuBtn", pos=[160, -190])


def add_bonus_button_to_selection():
    path = os.path.join(ROOT, "assets", "scenes", "level_selection.json")
    with open(path) as f:
        doc = json.load(f)
    sel = Scene(doc)
    sel.ensure_child("LevelSelection", obj("BonusLevels", comps=[
        {"type": "Button", "fields": {"onClick": [[{"ref": "LevelSelection"}, "levelselection1", "bonus"]]}},
        {"type": "TextLabel", "fields": {"text": "Bonus levels"}}]))
    with open(path, "w") as f:
        f.write(json.dumps(doc, indent=1) + "\n")


def add_briefing(s):
    """The instruction panel's text: the level table's sentence, written in by the game when the level
    starts, into the level's instruction object (levels 1 to 10) or into "Briefing" (the bonus
    levels), which looks the same."""
    panel = s.find("Dialogs/panel")[-1]
    look = None
    for k in range(1, 11):
        o = s.find("Dialogs/panel/Instruction%d" % k)[-1]
        for c in o["components"]:
            if c["type"] == "TextLabel":
                c["fields"]["text"] = ""
                look = look or c["fields"]
    rect = next(c for c in s.find("Dialogs/panel/Instruction1")[-1]["components"] if c["type"] == "AnchoredRect")
    briefing = obj("Briefing", active=False, comps=[{"type": "TextLabel", "fields": dict(look)},
                                                    json.loads(json.dumps(rect))])
    kids = panel.setdefault("children", [])
    for i, c in enumerate(kids):
        if c["name"] == "Briefing":
            kids[i] = briefing
            return
    kids.append(briefing)


def add_minimap(s):
    """The HUD map points the way: the vehicle's icon with its heading mark, and each level's goal
    icon (levels 11 to 15 get theirs here; the game moves them all)."""
    icon = json.loads(json.dumps(s.find("HUD/map/MapIcon1")[-1]))
    for n in range(11, 16):
        extra = json.loads(json.dumps(icon))
        extra["name"] = "MapIcon%d" % n
        s.add_child("HUD/map", extra)
    s.add_child("HUD/map", obj("MapHeading", comps=[
        {"type": "Sprite", "fields": {"sprite": "map_heading"}},
        {"type": "AnchoredRect", "fields": {"size": [14, 14]}}]))
    s.add_child("HUD/map", obj("MapPlayer", comps=[
        {"type": "Sprite", "fields": {"sprite": "map_player"}},
        {"type": "AnchoredRect", "fields": {"size": [30, 30]}}]))
    # the map's other fields (its plan of the ground, the vehicles' icons) stay as the scene has them
    fields = next((dict(c.get("fields", {})) for c in s.find("HUD/map")[-1].get("components", [])
                   if c["type"] == "Minimap"), {})
    fields.update({
        "player": {"ref": "HUD/map/MapPlayer"}, "heading": {"ref": "HUD/map/MapHeading"},
        "icons": [{"ref": "HUD/map/MapIcon%d" % n} for n in range(1, 16)]})
    s.add_component("HUD/map", {"type": "Minimap", "fields": fields})


def label_enemy_bars(s):
    """A chase level's enemy health bars stand in a row on a panel of their own at the top left,
    under the minimap and out of the middle of the view where the guide arrow floats: a car,
    "enemy" (or "enemies"), then one bar an enemy. The bars keep their names: the chase fills
    them."""
    top = [0, 1]
    for root in list(s.roots.values()):
        if not root["name"].startswith("Level"):
            continue
        for chase in root.get("children", []):
            if not chase["name"].startswith("Chase"):
                continue
            bars = next((c for c in chase.get("children", []) if c["name"] == "EnemyBars"), None)
            if bars is None:
                continue
            kids = [c for c in bars.get("children", []) if c["name"] not in ("EnemyPanel", "EnemyLabel")]
            n = len(kids)
            width = 158 + n * 46
            left = 25  # the minimap's left edge
            y = -300  # under the minimap
            panel = obj("EnemyPanel", comps=[
                {"type": "Sprite", "fields": {"sprite": "hud_enemy"}},
                {"type": "AnchoredRect", "fields": {"anchorMin": top, "anchorMax": top,
                                                    "anchoredPosition": [left + width / 2, y],
                                                    "size": [width, 44]}}])
            label = obj("EnemyLabel", comps=[
                {"type": "TextLabel", "fields": {"text": "enemy" if n == 1 else "enemies", "fontSize": 20,
                                                 "bold": True, "wrap": False, "color": [1, 1, 1, 1]}},
                {"type": "AnchoredRect", "fields": {"anchorMin": top, "anchorMax": top,
                                                    "anchoredPosition": [left + 96, y], "size": [104, 30]}}])
            for i, bar in enumerate(kids):
                bar.pop("position", None)
                rect = next(c for c in bar["components"] if c["type"] == "AnchoredRect")["fields"]
                rect.update({"anchorMin": top, "anchorMax": top, "anchoredPosition": [left + 169 + i * 46, y],
                             "size": [38, 14]})
            bars["children"] = [panel, label] + kids


def add_level_cameras(s):
    """The cut-scene cameras look at the level's vehicle wherever the level is played, and a camera of
    its own shows the level behind the result dialogs, another its start under the instruction panel."""
    for n in range(1, 8):
        s.add_component("CameraLevel%d" % n, {"type": "LevelFraming"})
    s.set_root(obj("ResultCamera", comps=[
        {"type": "Camera", "enabled": False, "fields": {"depth": 10}},
        {"type": "LevelFraming", "fields": {"distance": 15, "height": 9, "side": 6, "turn": 38,
                                                "resultsOnly": True}}]))
    # under the instruction panel, the level's own vehicle where the level starts
    s.set_root(obj("PanelCamera", comps=[
        {"type": "Camera", "enabled": False, "fields": {"depth": 9}},
        {"type": "LevelFraming", "fields": {"distance": 14, "height": 6, "side": 4, "turn": 40,
                                                "panelOnly": True}}]))


def add_result_labels(s):
    """The run's time and the new-best badge on the two winning dialogs."""
    for dialog in ("LevelCompleteDialog", "GameCompleteDialog"):
        path = "ResultDialogs/" + dialog
        s.ensure_child(path, obj("RunTime", comps=[{"type": "TextLabel", "fields": {"text": ""}}]))
        s.ensure_child(path, obj("NewBest", active=False, comps=[{"type": "TextLabel", "fields": {"text": "new best!"}}]))


def main():
    with open(SCENE) as f:
        doc = json.load(f)
    s = Scene(doc)
    s.set_root(build_world())
    # the south land: the river cuts the ground slab at z = 280
    g = s.roots["Ground"]
    for c in g["components"]:
        if c["type"] == "BoxCollider":
            c.pop("fields", None)
    # the south land is solid down past the river bed, so its edge along the river and the sea is a
    # bank from the water down: a vehicle in the water cannot drive under the land
    g["position"] = r([0, -GROUND_DEPTH / 2, (-1000 + RIVER_Z[0]) / 2])
    g["scale"] = r([2000, GROUND_DEPTH, 1000 + RIVER_Z[0]])
    g["components"] = [c for c in g["components"] if c["type"] != "WorldEdge"]
    if not any(c["type"] == "MeshRenderer" for c in g["components"]):
        g["components"].append({"type": "MeshRenderer", "fields": {"shape": "box", "materials": [mat("Grass")]}})
    lay_out_courses(s)
    add_goals(s)
    arm_the_ship(s)
    add_course_gates(s)
    add_result_labels(s)
    add_briefing(s)
    add_minimap(s)
    label_enemy_bars(s)
    add_level_cameras(s)
    add_bonus_way(s)
    dress_vehicles(s)
    guide_over_the_van(s)
    s.add_child("CutsceneActor", person_look("VanBlue"))
    text = json.dumps(doc, indent=1) + "\n"
    with open(SCENE, "w") as f:
        f.write(text)
    add_bonus_button_to_selection()
    write_walkthroughs(BONUS_WIN)
    write_campaign()




# ---------------------------------------------------------------- the walkthroughs
#
# Played only with what a player does: the instruction panel's OK, the pedals and steering (the
# autopilot works them), the bike's, ship's and tricycle's on-screen buttons, and waiting.

def corners(points, before=16.0, after=8.0, slow=7.0):
    """A route split where it turns sharply: fast along the straights, slowly round each corner
    (from `before` metres ahead of it to `after` metres past it), as a driver takes them."""
    legs, current = [], []
    for i, p in enumerate(points):
        interior = 0 < i < len(points) - 1 and all(isinstance(q, list) for q in (points[i - 1], p, points[i + 1]))
        if interior:
            a, b = points[i - 1], points[i + 1]
            din, dout = (p[0] - a[0], p[2] - a[2]), (b[0] - p[0], b[2] - p[2])
            lin, lout = math.hypot(*din), math.hypot(*dout)
            cos = (din[0] * dout[0] + din[1] * dout[1]) / max(lin * lout, 1e-6)
            if cos < math.cos(math.radians(40)) and lin > before + 2 and lout > after + 2:
                current.append([round(p[0] - din[0] / lin * before, 2), 0, round(p[2] - din[1] / lin * before, 2)])
                legs.append((current, None))
                legs.append(([p, [round(p[0] + dout[0] / lout * after, 2), 0, round(p[2] + dout[1] / lout * after, 2)]],
                             slow))
                current = []
                continue
        current.append(p)
    if current:
        legs.append((current, None))
    return legs


def ap(points, speed=12, timeout=60, radius=None):
    """The autopilot along a route: a list of steps (fast straights, slow corners)."""
    points = [list(p) if isinstance(p, tuple) else p for p in points]
    steps = []
    legs = [(points, None)]
    for k, (leg, slow) in enumerate(legs):
        step = {"to": leg, "speed": min(speed, slow) if slow else speed, "timeout": timeout}
        if radius is not None and k == len(legs) - 1:
            step["radius"] = radius
        steps.append({"autopilot": step})
    return steps


def flat(steps):
    out = []
    for st in steps:
        out.extend(flat(st) if isinstance(st, list) else [st])
    return out


def xz(x, z):
    return [x, 0, z]


def park(route, spot, lead, count_after=None):
    """Drive into a bay as a player does: line up `lead` (x, z) ten metres short of it, roll in
    slowly, pull the handbrake on the bay and hold it until the stage is done."""
    (sx, sz), (lx, lz) = spot, lead
    d = math.hypot(sx - lx, sz - lz)
    beyond = (sx + (sx - lx) / d * 3, sz + (sz - lz) / d * 3)
    # Brake and handbrake stop the van on the bay; the brake is let go before it would reverse.
    steps = ([ap(route, 12, 60)] if route else []) + [ap([xz(lx, lz)], 4, 30, 1), ap([xz(*beyond)], 3, 20, 3.6),
             {"input": {"brake": 1, "handbrake": True}}, {"frames": 8}, {"input": {"brake": 0}}]
    if count_after is not None:
        steps += [{"until": {"until": {"game_manager": {"count": count_after}}, "timeout": 8}},
                  {"input": {"handbrake": False}}]
    return steps


def stop_at(approach, marker, count_after, speed=13, stage_moves_guide=False, before=(), after=()):
    """Drive to a delivery stop, hold the van there through the cut-scene until the next stage.
    `before` and `after` are conditions that hold on the way and once the next stage has begun:
    what the stage switches on."""
    steps = [ap(approach, speed, 60)]
    if before:
        steps.append({"expect": {"all": list(before)}})
    steps += [ap([marker], 8, 20, 1), {"input": {"brake": 0, "handbrake": True}},
              {"until": {"until": {"game_manager": {"count": count_after}}, "timeout": 20}}]
    if stage_moves_guide:  # the stage the guide arrow follows moves on with the delivery
        steps.append({"expect": {"game_manager": {"i": count_after}}})
    if after:
        steps.append({"expect": {"all": list(after)}})
    return steps + [{"input": {"handbrake": False}}]


def hold(button, seconds):
    return [{"pointer_down": button}, {"seconds": seconds}, {"pointer_up": button}]


WIN = {
    1: [ap([xz(0, 214), xz(-20, 220), xz(-256, 220), xz(-262, 200), xz(-262, -150)], 12, 90),
        ap(["wining"], 12, 20, 1)],
    2: [ap([xz(80, 55), xz(86, 44), xz(86, -92), xz(86, -114), xz(70, -120), xz(6, -120), xz(0, -110),
            xz(0, 212), xz(-8, 220), xz(-49, 220), xz(-55, 214)], 12, 110), ap(["wining1"], 8, 20, 1)],
    3: [ap([xz(202.5, 62), xz(202.5, -50), xz(205, -60), xz(219, -60), xz(221, -50), xz(221, 140), xz(223, 200), xz(224, 276), xz(224, 300), xz(224, 310)], 12, 80),
        ap(["wining2"], 10, 20, 1)],
    4: park([xz(86, 60), xz(86, 44), xz(86, -92), xz(86, -112), xz(74, -118.4), xz(58, -118.2), xz(-10, -117.8)],
            (-30, -117), (-20, -117.8), 2) + park([xz(-70, -117.8)], (-90, -117), (-80, -117.8)),
    5: park([xz(LANE5, 140), xz(LANE5, BAYS5[0] + 20)], (LANE5, BAYS5[0]), (LANE5, BAYS5[0] + 10), 2)
    + park([], (LANE5, BAYS5[1]), (LANE5, BAYS5[1] + 10)),
    6: [ap([xz(260, 252), xz(258, 264), xz(264, RIVER_ROAD_Z), xz(317, RIVER_ROAD_Z), xz(323, 265), xz(323, 247),
            xz(329, 241), xz(474, 241), xz(480, 235), xz(480, 222)], 12, 70),
        ap(["Finish Line"], 12, 20, 1)],
    # the second delivery brings the village's level back on, with the stage's stop markers
    7: stop_at([xz(0, 272), xz(0, 306), xz(-6, 320), xz(-50, 320)], "Collider4", 2,
               before=[{"inactive": "Level2"}, {"active": "Finish Line"}],
               after=[{"active": "Level2"}, {"active": "Stop1"}, {"active": "Stop20"}, {"active": "Finish Line"},
                      {"active": "MapIcon7"}])
    + [ap([xz(-164, 320), xz(-170, 326), xz(-170, 415)], 13, 40), ap(["Finish Line"], 10, 20, 1)],
    # each stop switches on the next stage's content: the river road's level, then the village's
    8: stop_at([xz(278, 100), xz(278, 176)], "Collider1", 2, 12, True,
               before=[{"inactive": "Level3"}],
               after=[{"active": "Level3"}, {"active": "Collider81"}, {"active": "Stop2"}, {"active": "Stop3"},
                      {"active": "MapIcon8"}])
    + stop_at([xz(278, 194), xz(272, 200), xz(230, 200), xz(224, 206), xz(224, 300)], "Collider4", 3, 12, True,
              before=[{"inactive": "Level4"}],
              after=[{"inactive": "Level3"}, {"active": "Level4"}, {"active": "Collider82"}, {"active": "Stop6"},
                     {"active": "Stop7"}])
    + [ap([xz(216, 320)], 8, 20), ap([xz(-50, 320)], 16, 50), ap(["Collider8"], 8, 20, 1),
       {"input": {"brake": 0, "handbrake": True}}],
    9: park([xz(260, 252), xz(258, 264), xz(252, RIVER_ROAD_Z), xz(186, RIVER_ROAD_Z), xz(180, 265), xz(180, 186)],
             (180, 170), (180, 180), 2)
    + park([xz(180, 85)], (180, 60), (180, 70), 3) + park([xz(180, -15)], (180, -40), (180, -30)),
    10: [ap([xz(256.2, 150), xz(256.2, 170), xz(264, 178), xz(344, 178), xz(352, 170), xz(352, -114), xz(346, -120),
             xz(115, -120)], 12, 100), ap(["wining5"], 10, 20)],
    14: [ap([xz(-660, 100), xz(-680, 80), xz(-680, -180), xz(-660, -200), xz(-470, -200), xz(-450, -180)], 13, 100),
         ap([xz(-450, -125)], 8, 20), {"input": {"throttle": 0.5, "steer": 0}}],
    15: [ap([xz(526.274, -573.726), xz(639.411, -686.863), xz(526.274, -800.0), xz(413, -686.5), xz(300.0, -573.726)],
            12, 100), ap([xz(205, -668.5)], 10, 30), {"input": {"throttle": 0.5, "steer": 0}}],
}

# Where a hazard ends the level; the other levels are lost on the clock.
LOSE = {
    3: [ap([xz(202.5, 62), xz(202.5, -50), xz(205, -60), xz(219, -60), xz(226, -40),
            xz(226.5, 100)], 12, 60), {"input": {"throttle": 0.5, "steer": 0}}],
    4: [ap([xz(86, 60), xz(86, 44), xz(86, -92), xz(86, -112), xz(86, -126)], 12, 60),
        {"input": {"throttle": 0.5, "steer": 0}}],
    5: [ap([xz(LANE5, 140), xz(LANE5, BAYS5[0] - 6), xz(LANE5 + 3, BAYS5[0] - 14)], 12, 40),
        {"input": {"throttle": 0.5, "steer": 0}}],
}
HAZARD = {3: "a crash into the roadblock", 4: "the closed road", 5: "a crash into the traffic",
          13: "the dog catching the tricycle"}


def level_start(n):
    steps = [{"frames": 1}]
    if n <= 10:
        steps.append({"expect": {"active": "Instruction%d" % n}})
    steps += [{"press": "OkButton"}, {"expect": {"game_manager": {"b_IsTimeEnable": True}}}]
    return steps


def no_errors():
    return {"expect": {"not": {"trace": {"type": "log", "level": "error"}}}}


def completed(n, timeout=20):
    return {"until": {"until": {"trace": {"type": "analytics", "event": "GamePlay",
                                           "params": {"LevelCompleted": "=%d" % n}}}, "timeout": timeout}}


def failed(n, timeout):
    return {"until": {"until": {"trace": {"type": "analytics", "event": "GamePlay",
                                           "params": {"LevelFailed": "=%d" % n}}}, "timeout": timeout}}


def write_script(name, description, level, steps):
    doc = {"description": description, "start": {"scene": "Gameplay", "level": level, "prefs": {"FIRSTTIME": 0}},
           "steps": flat(steps)}
    with open(os.path.join(SCRIPTS, name), "w") as f:
        f.write(json.dumps(doc, indent=1) + "\n")


# Longer than any level's clock (the limits themselves live in the game's level table).
LONGEST_CLOCK = 150


def write_walkthroughs(extra_win):
    os.makedirs(SCRIPTS, exist_ok=True)
    wins = dict(WIN)
    wins.update(extra_win)
    for n in range(1, 16):
        if n not in wins:
            continue
        end = [completed(n, LONGEST_CLOCK if n in (12, 13) else 20)]
        if n == 10:
            end.append({"expect": {"active": "GameCompleteDialog"}})
        else:
            end.append({"expect": {"active": "LevelCompleteDialog"}})
        write_script("level-%02d-win.json" % n,
                     "Level %d won from its start as a player plays it: the instruction panel's OK, then the "
                     "course along the roads to the level's goal." % n, n,
                     level_start(n) + wins[n] + end + [no_errors()])
    for n in range(1, 16):
        steps = level_start(n)
        if n in LOSE:
            steps += LOSE[n] + [failed(n, 10), {"expect": {"active": "GameOverDialog"}}]
            how = HAZARD[n]
        elif n == 13:
            steps += [failed(n, 60), {"expect": {"active": "GameOverDialog"}}]
            how = HAZARD[n]
        else:
            steps += [failed(n, LONGEST_CLOCK), {"expect": {"active": "TimeOverDialog"}}]
            how = "the clock running out while the player waits"
        write_script("level-%02d-lose.json" % n, "Level %d lost from its start: %s." % (n, how), n, steps + [no_errors()])
    # the courses ridden through gates: straight from the start across the grass to the finish wins nothing
    for n, (finish, _, _) in COURSE_GATES.items():
        x, z = SHORTCUT_TO[n]
        steps = level_start(n) + ap([xz(x, z)], 12, 60) + [
            {"input": {"throttle": 0, "brake": 0, "steer": 0}}, {"seconds": 3},
            {"expect": {"not": {"trace": {"type": "analytics", "event": "GamePlay",
                                          "params": {"LevelCompleted": "=%d" % n}}}}},
            {"expect": {"all": [{"inactive": finish}, {"active": "Gate%d_1" % n},
                                {"game_manager": {"gamewin": False, "b_IsTimeEnable": True}}]}}]
        write_script("level-%02d-shortcut.json" % n,
                     "Level %d not won by a short cut: straight from the start across the grass to the finish, "
                     "no gate of the course passed, the finish stays off and the clock runs on." % n, n,
                     steps + [no_errors()])


def write_campaign():
    """A fresh install from its first launch through levels 1 to 10, each unlocking the next."""
    # the first launch asks for the advert consent first, then shows the privacy panel
    steps = [{"frames": 1},
             {"expect": {"all": [{"scene": "MainMenu"}, {"active": "consentPanel"}, {"inactive": "PolicyPanel"}]}},
             {"press": "AcceptBtn"}, {"expect": {"active": "PolicyPanel"}}, {"press": "PolicyAccept"}, {"expect": {"active": "BtnPlay"}},
             {"seconds": 3.6}, {"press": "BtnPlay"}, {"until": {"until": {"scene": "LevelSelection"}, "timeout": 2}},
             {"frames": 1}, {"press": "Card1"}]
    for n in range(1, 11):
        steps += [{"until": {"until": {"scene": "Gameplay"}, "timeout": 6}},
                  {"expect": {"game_manager": {"i_CurrentLevel": n}}}]
        steps += level_start(n) + WIN[n] + [completed(n)]
        # a second after the result an interstitial covers it; the player closes it at its corner
        covered = "NotNowBtn" if n % 3 == 0 else "BonusBtn" if n == 10 else "ReplayBtn"
        steps += [{"seconds": 1.2}, {"press_blocked": {"object": covered, "by": "the interstitial advert"}},
                  {"click_at": [1212, 68]}, {"frames": 1}]
        if n % 3 == 0:
            # every third win asks for a rating; the player says not now
            steps += [{"expect": {"active": "RateUsPopup"}}, {"press": "NotNowBtn"}]
        if n < 10:
            steps += [{"expect": {"prefs": {"LEVEL_%d_LOCKED" % (n + 1): 0}}},
                      {"press": "NextBtn"}, {"until": {"until": {"scene": "LevelSelection"}, "timeout": 3}},
                      {"frames": 1}, {"expect": {"all": [{"active": "Card%d" % (n + 1)}, {"inactive": "Lock%d" % (n + 1)}]}},
                      {"press": "Card%d" % (n + 1)}]
        else:
            steps += [{"seconds": 1.2}, {"expect": {"active": "GameCompleteDialog"}}]
    doc = {"description": "A fresh install played as a player: the privacy panel, the menu, level selection, then "
                          "levels 1 to 10 won in order, each unlocking the next, to the game-complete dialog.",
           "start": {"prefs": {"FIRSTTIME": 0}}, "steps": flat(steps) + [no_errors()]}
    with open(os.path.join(SCRIPTS, "campaign.json"), "w") as f:
        f.write(json.dumps(doc, indent=1) + "\n")


BONUS_WIN = {
    # the motorbike on its buttons: full throttle, a right turn at each corner of the course
    11: [{"pointer_down": "Forward"}, {"seconds": 15.5}] + hold("Right", 1) + [{"seconds": 10.5}] + hold("Right", 1)
    + [{"seconds": 14.5}] + hold("Right", 1),
    # the ship's lever in its medium band, straight out of the harbour to the buoy gate
    12: [{"frames": 2}, {"slider": {"object": "Lever", "value": 0.2}}],
    # the tricycle pedalled along the ice-cream lane to the farmer
    13: [{"pointer_down": "TricycleForward"}],
}

if __name__ == "__main__":
    sys.exit(main())
