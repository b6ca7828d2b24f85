"""`cmake --install` into a temporary prefix puts the program where a desktop
finds it: the executable, the desktop entry, the AppStream metadata and the
icon set, each accepted by its validator (desktop-file-validate,
appstreamcli), the entry naming the program, the icon and the window class."""

import argparse
import configparser
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = None
APP_ID = "cn.qinghe.casebook"


def png_size(path):
    """Width and height from a PNG's header chunk."""
    with open(path, "rb") as handle:
        header = handle.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="qinghe-install-")
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True, timeout=60,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_the_program_is_on_the_path_of_the_prefix(self):
        program = self.path("bin", "qinghe")
        self.assertTrue(os.path.isfile(program) and os.access(program, os.X_OK), program)

    def test_the_desktop_entry_validates_and_names_program_icon_and_window_class(self):
        entry_path = self.path("share", "applications", f"{APP_ID}.desktop")
        validated = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True, timeout=60)
        self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""))
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry_path, encoding="utf-8")
        entry = parser["Desktop Entry"]
        self.assertEqual(
            {key: entry.get(key) for key in ("Type", "Name", "GenericName", "Exec", "Icon", "Categories",
                                             "StartupNotify", "StartupWMClass", "Terminal")},
            {"Type": "Application", "Name": "青禾案簿", "GenericName": "本地案卷", "Exec": "qinghe", "Icon": APP_ID,
             "Categories": "Office;", "StartupNotify": "true", "StartupWMClass": APP_ID, "Terminal": "false"})

    def test_the_metadata_validates_and_launches_the_desktop_entry(self):
        metainfo = self.path("share", "metainfo", f"{APP_ID}.metainfo.xml")
        validated = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", metainfo],
                                   capture_output=True, text=True, timeout=60)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        # Only notes on capital letters, which Chinese text has none of, are left.
        for line in validated.stdout.splitlines():
            if line.startswith(("E:", "W:")):
                self.fail(line)
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), f"{APP_ID}.desktop")
        self.assertEqual(component.findtext("provides/binary"), "qinghe")

    def test_the_icon_set_is_one_scalable_icon_and_three_sizes(self):
        icons = self.path("share", "icons", "hicolor")
        svg = ElementTree.parse(os.path.join(icons, "scalable", "apps", f"{APP_ID}.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        # Drawn as paths: the icon renders on a machine without the font.
        self.assertEqual(svg.findall(".//{http://www.w3.org/2000/svg}text"), [])
        for size in (48, 128, 256):
            self.assertEqual(png_size(os.path.join(icons, f"{size}x{size}", "apps", f"{APP_ID}.png")), (size, size))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    options, rest = parser.parse_known_args()
    BUILD = os.path.abspath(options.build)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)
