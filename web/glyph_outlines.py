"""Prints the outlines of a font's glyphs as JSON, for the site build to draw pictures with.

    python3 web/glyph_outlines.py FONT

{"unitsPerEm", "ascent", "descent", "glyphs": {"<code point>": {"advance", "contours"}}}, each
contour a list of [x, y] points in font units (y up), its curves flattened into short lines.
"""
import json
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

# Lines per curve: at the sizes drawn (glyphs under 300 px high) the joins cannot be seen.
STEPS = 12


class FlatteningPen(BasePen):
    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.contours = []

    def _moveTo(self, point):
        self.contours.append([point])

    def _lineTo(self, point):
        self.contours[-1].append(point)

    def _qCurveToOne(self, control, end):
        (x0, y0), (x1, y1), (x2, y2) = self.contours[-1][-1], control, end
        for i in range(1, STEPS + 1):
            t = i / STEPS
            u = 1 - t
            self.contours[-1].append((u * u * x0 + 2 * u * t * x1 + t * t * x2,
                                      u * u * y0 + 2 * u * t * y1 + t * t * y2))

    def _curveToOne(self, control1, control2, end):
        (x0, y0), (x1, y1), (x2, y2), (x3, y3) = self.contours[-1][-1], control1, control2, end
        for i in range(1, STEPS + 1):
            t = i / STEPS
            u = 1 - t
            self.contours[-1].append(
                (u ** 3 * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t ** 3 * x3,
                 u ** 3 * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t ** 3 * y3))

    def _closePath(self):
        pass

    def _endPath(self):
        pass


def main(path):
    font = TTFont(path)
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for code, name in font.getBestCmap().items():
        pen = FlatteningPen(glyph_set)
        glyph_set[name].draw(pen)
        glyphs[str(code)] = {
            "advance": glyph_set[name].width,
            "contours": [[[round(x, 2), round(y, 2)] for x, y in contour]
                         for contour in pen.contours if len(contour) > 2],
        }
    # The line height the page uses: the horizontal header's ascent and descent.
    json.dump({"unitsPerEm": font["head"].unitsPerEm, "ascent": font["hhea"].ascent,
               "descent": -font["hhea"].descent, "glyphs": glyphs}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
