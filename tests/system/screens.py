"""Where the controls of the 25 screens lie and what each answer is worth.

Positions are left, top, width, height in pixels of the client area, which is
the display's top-left since the window is borderless and covers the display.
A screen is recognised on a screenshot by its background colour at a free spot
plus a few pixels inside controls of its own (several screens share a colour).
"""

FREE_SPOT = (10, 10)  # no screen places a control there

BUTTON_FACE = "#F0F0F0"
WINDOW = "#FFFFFF"
OPTION = "#FFAAFF"
STATEMENT = "#80FFFF"


def inside(rect, dx=4, dy=4):
    """A pixel just inside a control's top-left corner, clear of its text."""
    x, y, w, h = rect
    return (x + dx, y + dy)


def inside_right(rect):
    """A pixel just inside a control's top-right corner (edit boxes show
    their text on the left)."""
    x, y, w, h = rect
    return (x + w - 5, y + 5)


def centre(rect):
    x, y, w, h = rect
    return (x + w // 2, y + h // 2)


class Screen:
    def __init__(self, name, background, probes):
        self.name = name
        self.background = background
        # (x, y, colour); colour "bg" means the screen's own background
        self.probes = probes


# Buttons ("weiter" and the two of the finish screen) ------------------------

BUTTONS = {
    "Form1": (807, 488, 57, 41),
    "Form2": (799, 468, 57, 41),
    "Form3": (631, 412, 57, 41),
    "Form5": (801, 646, 137, 49),
    "Form7": (808, 592, 81, 49),
    "Form8": (816, 574, 73, 41),
    "Form11": (767, 604, 89, 25),
    "Form13": (751, 556, 81, 41),
    "Form16": (823, 508, 113, 49),
    "Form18": (793, 574, 73, 41),
    "Form21": (737, 534, 73, 41),
    "Form24": (456, 512, 113, 57),
}
FINISH_PRINT = (552, 440, 137, 57)       # "beenden und drucken"
FINISH_NO_PRINT = (552, 360, 137, 57)    # "beenden ohne zu drucken"
FINISH_NAME = (328, 216, 361, 45)
FINISH_TIME = (296, 480, 200, 30)        # "benötigte Zeit:" minutes ":" seconds
FINISH_MINUTES = (403, 482, 34, 24)      # the minutes label, left at 408
FINISH_SECONDS = (450, 482, 36, 24)      # the seconds label, left at 456
FINISH_BANNER = (96, 408, 439, 29)
FINISH_FONT = ("MS Sans Serif", 11, False)  # the form font: of the time labels
RESULT_SCORE = (768, 600, 81, 44)
RESULT_SCORE_FONT = ("Arial", 32, False, "edit")  # the score box
RESULT_SCORE_COLOUR = (0xFF, 0x00, 0x00)
# The score box has the focus when the screen opens and shows its text
# selected: white on the selection's colour.
SELECTION = ((0x30, 0x8C, 0xC6), (0xFF, 0xFF, 0xFF))
RESULT_TEXT = (216, 608, 529, 29)
WAIT_LABELS = ((152, 496, 704, 20), (216, 528, 565, 20))  # Form11's two sentences

# Warm-up answers of Form3: rect, message
WARMUP = [
    ((390, 340, 179, 20), "very good"),
    ((390, 374, 141, 20), "Hier regiert der Premierminister"),
    ((390, 408, 81, 20), "Dies ist der Sommersitz der Königin"),
    ((392, 440, 60, 20), "dies ist eine berühmte Privatschule"),
    ((390, 481, 172, 20), "Leider falsch"),
]


# Question series -------------------------------------------------------------

class Series:
    """A series screen: option labels a) to d) (left, top, height; they size
    themselves to each answer), the stem label, the score box, and per
    question the options that score."""

    def __init__(self, name, stem, options, score_box, key, opening=False):
        self.name = name
        self.stem = stem
        self.options = options  # {"a": (left, top, height), ...}
        self.score_box = score_box
        self.key = [set(k) for k in key]  # scoring options of questions 1..N
        self.opening = opening  # shows an unscored opening question first

    @property
    def count(self):
        return len(self.key)

    def answers(self):
        """Number of clicks the series takes."""
        return self.count + (1 if self.opening else 0)

    def click_point(self, letter):
        left, top, height = self.options[letter]
        return (left + 5, top + height // 2)

    def text_area(self):
        """The rectangle of stem and options, where every answer shows a change."""
        x = min(self.stem[0], min(o[0] for o in self.options.values()))
        top = self.stem[1]
        bottom = max(o[1] + o[2] for o in self.options.values())
        return (x, top, 1000 - x, bottom - top)


def _opts(left, tops, height, order="abcd"):
    return {letter: (left, top, height) for letter, top in zip(order, tops)}


SERIES = {
    "Form4": Series("Form4", (325, 244, 387, 24), _opts(411, (322, 357, 394, 429), 24),
                    (128, 48, 41, 21), "ccbcabcdcca"),
    "Form6": Series("Form6", (364, 431, 332, 22), _opts(396, (479, 519, 559, 599), 22),
                    (112, 48, 33, 21), ["a", "a", "bd", "b", "a", "b", "c", "b", "c", "d", "c", "a", "c"]),
    "Form10": Series("Form10", (301, 244, 387, 24), _opts(411, (322, 357, 394, 429), 24),
                     (128, 48, 41, 21), "cccddbabcdbcbabc"),
    "Form12": Series("Form12", (388, 457, 332, 22), _opts(428, (505, 545, 585, 625), 22),
                     (248, 74, 33, 21), "cdcbdcbacdaacbc"),
    "Form15": Series("Form15", (334, 463, 5, 22), _opts(374, (527, 559, 591, 623), 22),
                     (378, 90, 33, 21), "ccbdbdadbbbabac"),
    "Form17": Series("Form17", (422, 473, 332, 22), _opts(462, (521, 561, 601, 641), 22),
                     (424, 88, 73, 21), "abbcccacccabdbc"),
    "Form19": Series("Form19", (420, 447, 332, 22), _opts(468, (495, 527, 559, 591), 22),
                     (424, 90, 33, 21), "abdcbaccddaaaaabc", opening=True),
    "Form22": Series("Form22", (388, 487, 332, 22), _opts(492, (519, 551, 583, 615), 22),
                     (440, 122, 33, 21), "acbabcdbb"),
}
FORM6_PICTURE = (248, 104, 289, 313)


# Statement screens -----------------------------------------------------------

class Statements:
    """A statement screen: per statement its "right" box, its "false" box
    ("wrong" on Form9) and which of the two scores."""

    def __init__(self, name, right, false, scoring, score_box, refresh_all):
        self.name = name
        self.right = right
        self.false = false
        self.scoring = scoring  # "r" or "f" per statement
        self.score_box = score_box
        self.refresh_all = refresh_all  # every box writes the score box

    def box(self, kind, i):
        return (self.right if kind == "r" else self.false)[i]

    def click_point(self, kind, i):
        rect = self.box(kind, i)
        if self.name == "Form23" and kind == "r":
            # the "false" boxes lie over the right part of the "right" boxes
            return (rect[0] + 10, rect[1] + rect[3] // 2)
        return centre(rect)

    def gone_probe(self, kind, i):
        """A pixel of the box that shows the background once it is hidden."""
        x, y, w, h = self.box(kind, i)
        if self.name == "Form23" and kind == "r":
            return (x + 3, y + 3)
        if self.name == "Form23" and kind == "f":
            return (x + w - 3, y + 3)
        return (x + 2, y + 2)


def _col(left, tops, w, h):
    return [(left, t, w, h) for t in tops]


STATEMENTS = {
    "Form9": Statements("Form9",
                        right=_col(727, (515, 547, 579, 611, 643), 33, 18),
                        false=[(668, 515, 44, 18), (668, 547, 44, 18), (672, 579, 44, 18),
                               (672, 611, 44, 18), (672, 643, 44, 18)],
                        scoring="rffff", score_box=(304, 104, 81, 21), refresh_all=False),
    "Form14": Statements("Form14", right=_col(760, (443, 469, 495, 521, 547), 33, 20),
                         false=_col(820, (443, 469, 495, 521, 547), 33, 20),
                         scoring="frfff", score_box=(304, 128, 49, 21), refresh_all=True),
    "Form20": Statements("Form20", right=_col(811, (416, 442, 468, 494, 520), 33, 20),
                         false=_col(863, (416, 442, 468, 494, 520), 33, 20),
                         scoring="rfrfr", score_box=(264, 152, 65, 21), refresh_all=True),
    "Form23": Statements("Form23", right=_col(779, (424, 450, 476, 502, 528), 33, 20),
                         false=_col(807, (424, 450, 476, 502, 528), 33, 20),
                         scoring="fffrf", score_box=(216, 184, 65, 21), refresh_all=True),
}


# Recognising the screen on top -----------------------------------------------

def _b(name):
    return inside(BUTTONS[name])


SCREENS = [
    Screen("Form1", "#FFD2FF", [(860, 525, BUTTON_FACE), (803, 472, "bg"), (805, 650, "bg")]),
    Screen("Form2", "#FFD2FF", [(803, 472, BUTTON_FACE), (860, 525, "bg")]),
    # The first answer's colour is probed inside its box, clear of the focus
    # frame drawn on its edge in the accessible mode.
    Screen("Form3", "#FFD2FF", [(395, 343, OPTION), (803, 472, "bg"), (860, 525, "bg")]),
    Screen("Form4", "#FFE8FF", [inside_right(SERIES["Form4"].score_box) + (WINDOW,)]),
    Screen("Form5", "#FFD2FF", [_b("Form5") + (BUTTON_FACE,)]),
    Screen("Form6", "#D2E9FF", [(397, 481, OPTION), (885, 637, "bg")]),
    Screen("Form7", "#D2E9FF", [(885, 637, BUTTON_FACE)]),
    Screen("Form8", "#ECECD9", [(885, 611, BUTTON_FACE)]),
    Screen("Form9", "#ECECD9", [(307, 517, STATEMENT), (885, 611, "bg")]),
    Screen("Form10", "#FFE2D5", [inside_right(SERIES["Form10"].score_box) + (WINDOW,)]),
    Screen("Form11", "#FFE2D5", [inside_right(SERIES["Form10"].score_box) + ("bg",),
                                  (852, 626, "bg"), (828, 593, "bg")]),
    Screen("Form11 open", "#FFE2D5", [(852, 626, BUTTON_FACE)]),
    Screen("Form12", "#FFFFCC", [inside_right(SERIES["Form12"].score_box) + (WINDOW,)]),
    Screen("Form13", "#FFE2D5", [(828, 593, BUTTON_FACE)]),
    Screen("Form14", "#FFDFFF", [(711, 461, STATEMENT)]),
    Screen("Form15", "#FFDFFF", [inside_right(SERIES["Form15"].score_box) + (WINDOW,)]),
    Screen("Form16", "#FFFFCC", [(931, 552, BUTTON_FACE)]),
    Screen("Form17", "#C1C1FF", [inside_right(SERIES["Form17"].score_box) + (WINDOW,)]),
    Screen("Form18", "#96964B", [(862, 611, BUTTON_FACE)]),
    Screen("Form19", "#DEBCBC", [inside_right(SERIES["Form19"].score_box) + (WINDOW,)]),
    Screen("Form20", "#DEBCBC", [(726, 433, STATEMENT)]),
    Screen("Form21", "#9ECDCD", [(806, 571, BUTTON_FACE)]),
    Screen("Form22", "#9ECDCD", [(493, 521, OPTION)]),
    Screen("Form23", BUTTON_FACE, [(743, 441, STATEMENT)]),
    Screen("Form24", "#88C4FF", [inside_right(RESULT_SCORE) + ("#9DCEFF",)]),
    Screen("Form25", BUTTON_FACE, [(98, 410, "#FF0000")]),
]
SCREEN = {s.name: s for s in SCREENS}


def matches(shot, screen):
    from tests.system.sysharness import close_to, parse_colour
    bg = parse_colour(screen.background)
    if not close_to(shot.pixel(*FREE_SPOT), bg, 2):
        return False
    for x, y, colour in screen.probes:
        want = bg if colour == "bg" else parse_colour(colour)
        if not close_to(shot.pixel(x, y), want, 2):
            return False
    return True


def identify(shot):
    """Names of the screens whose signature the shot shows (one, normally)."""
    return [s.name for s in SCREENS if matches(shot, s)]


# Levels: the screens that score between two gates, and the gates ----------

LEVELS = [
    (["Form4"], ("Form5", 6)),
    (["Form6"], ("Form7", 17)),
    (["Form8", "Form9", "Form10"], ("Form11", 26)),
    (["Form12"], ("Form13", 35)),
    (["Form14", "Form15"], ("Form16", 45)),
    (["Form17"], ("Form18", 65)),
    (["Form19", "Form20"], ("Form21", 75)),
    (["Form22", "Form23"], None),
]


def max_points(name):
    if name in SERIES:
        return SERIES[name].count
    if name in STATEMENTS:
        return 5
    return 0
