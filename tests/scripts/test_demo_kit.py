"""What the demo and the soak decide from what they read: which control a click goes to (the
main window holds several controls of one name, on pages of which one is shown), and when the
request log shows that the game phase has begun (the launcher's own check and the idle state's
pre-download poll ask the directory service too), and how the demo's pictures are numbered."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts", "lib"))
import demo_kit as kit  # noqa: E402


def control(name, visible=True, rect=(0, 0, 10, 10), children=None, **fields):
    node = dict(name=name, visible=visible, enabled=True, rect=list(rect), **fields)
    if children is not None:
        node["children"] = children
    return node


# The main window's two areas, each a tab box whose pages hold a "btn_download_ctrl": the
# pre-download area shows its empty page, the asset area its download page.
TREE = {"root": control("", children=[
    control("tab_predlc", selected=0, children=[
        control("", children=[]),
        control("", visible=False, children=[
            control("box_hint", children=[control("text_info", text="offer")]),
            control("btn_download_ctrl", rect=(900, 500, 940, 540))]),
    ]),
    control("tab_assets", selected=2, children=[
        control("", visible=False, children=[control("text_set_path", text="C:\\Game")]),
        control("", children=[
            control("text_download_info", text="42%"),
            control("btn_download_ctrl", rect=(880, 600, 920, 640))]),
    ]),
    control("option_vlist", children=[control("", rect=(0, 0, 100, 20)),
                                      control("", rect=(0, 30, 100, 50))]),
])}


class FindTest(unittest.TestCase):
    def test_the_shown_control_of_a_name_inside_its_area(self):
        cases = [
            # name, within, centre of the control found (None: none shown)
            ("btn_download_ctrl", None, (900, 620)),
            ("btn_download_ctrl", "tab_assets", (900, 620)),
            # Visible itself, but on the pre-download area's hidden page.
            ("btn_download_ctrl", "tab_predlc", None),
            ("text_info", None, None),
            ("text_set_path", "tab_assets", None),
            ("text_download_info", "tab_predlc", None),
            ("no_such_control", None, None),
        ]
        for name, within, centre in cases:
            with self.subTest(name=name, within=within):
                found = kit.find(TREE, name, within)
                self.assertEqual(centre, kit.centre(found) if found else None)

    def test_pages_and_children(self):
        self.assertEqual(0, kit.selected(TREE, "tab_predlc"))
        self.assertEqual(2, kit.selected(TREE, "tab_assets"))
        self.assertIsNone(kit.selected(TREE, "tab_missing"))
        self.assertEqual((50, 40), kit.centre(kit.child(TREE, "option_vlist", 1)))
        self.assertIsNone(kit.child(TREE, "option_vlist", 2))
        self.assertIsNone(kit.child(TREE, "option_vlist", -1))
        self.assertIsNone(kit.find(None, "btn_game"))


class FakeServer:
    def __init__(self, paths):
        self.log = [{"seq": n + 1, "path": p} for n, p in enumerate(paths)]

    def records(self, since=0):
        return [r for r in self.log if r["seq"] > since]


CHECK = ["/gate/get/urls"] + ["/cdn/v1/launcher_version_map.txt"] * 3
POLL = ["/gate/pre_download"] * 3 + ["/gate/get/urls", "/cdn/v1/version_map.txt"]
GAME = ["/gate/get/urls", "/track/json_track", "/cdn/v1/version_map.txt"]


class GamePhaseTest(unittest.TestCase):
    def began(self, paths, since=0, mark=0):
        launcher = object.__new__(kit.Launcher)
        launcher.server = FakeServer(paths)
        launcher.mark = mark
        return launcher._game_phase_began(since)

    def test_only_the_game_phase_counts(self):
        cases = [
            # what the log holds, the record after which to look, began
            ("the launcher's own check", CHECK, 0, False),
            ("its request for addresses before its map", CHECK[:1], 0, False),
            ("the idle state's poll", CHECK + POLL, 0, False),
            ("the game phase after the check", CHECK + GAME, 0, True),
            ("the game phase after the poll", CHECK + POLL + GAME, 0, True),
            ("the game phase before the look", CHECK + GAME + POLL, len(CHECK + GAME), False),
            ("a poll, then the game phase", CHECK + GAME + POLL + GAME, len(CHECK + GAME), True),
        ]
        for what, paths, since, began in cases:
            with self.subTest(what):
                self.assertEqual(began, self.began(paths, since))

    def test_a_check_before_the_start_does_not_count(self):
        # A launcher started after an earlier one's check: its own check comes first again.
        paths = CHECK + POLL + CHECK[:1]
        self.assertFalse(self.began(paths, mark=len(CHECK + POLL)))
        self.assertTrue(self.began(paths + CHECK[1:] + GAME, mark=len(CHECK + POLL)))


if __name__ == "__main__":
    unittest.main()


class RenderingUi:
    """Writes a render as a file named after its window, as the seam's render would."""

    def render(self, path, window):
        with open(path, "w") as f:
            f.write(window)


class StepsTest(unittest.TestCase):
    """The demo's pictures are numbered from a running counter, one for each step: a step that
    saves none (a gap in the numbers) or a second one (two files of one number) fails the demo."""

    def run_steps(self, script):
        with tempfile.TemporaryDirectory() as folder:
            steps = kit.Steps(RenderingUi(), os.path.join(folder, "demo"))
            try:
                for action in script:
                    if action == "render":
                        steps.render()
                    else:
                        steps.step(action, "")
                steps.finish()
            except kit.Failure as failure:
                return str(failure)
            return sorted(os.listdir(steps.folder))

    def test_numbers_and_pictures(self):
        cases = [
            (["first", "render", "second", "render", "third", "render"],
             ["01-first.png", "02-second.png", "03-third.png"]),
            (["first", "render", "second", "third", "render"],
             "step 02 second saved no picture"),
            (["first", "render", "render", "second", "render"],
             "a second picture for step 01 first"),
            (["first", "render", "last"], "step 02 last saved no picture"),
        ]
        for script, expected in cases:
            with self.subTest(script=script):
                self.assertEqual(expected, self.run_steps(script))

    def test_a_new_run_starts_from_an_empty_folder(self):
        with tempfile.TemporaryDirectory() as folder:
            demo = os.path.join(folder, "demo")
            os.makedirs(demo)
            open(os.path.join(demo, "07-old.png"), "w").close()
            steps = kit.Steps(RenderingUi(), demo)
            steps.step("new", "")
            steps.render()
            self.assertEqual(["01-new.png"], os.listdir(demo))
