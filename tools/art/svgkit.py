"""Small helpers for writing sprite SVGs in a shared coordinate space.

A Part collects SVG elements drawn in the character's own space (pixels, 100 per world unit,
x to the right, y downwards, the ground under the feet at y = 0) and tracks their extent, so
that each part can be written as its own tightly cropped SVG whose viewBox keeps those
coordinates. That makes the rig offsets exact: a part's pivot is a point of the shared space.
"""
import math
import re

_NUM = re.compile(r"-?\d+(?:\.\d+)?")


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


class Part:
    def __init__(self, name, margin=3):
        self.name = name
        self.items = []
        self.defs = []
        self.xmin = self.ymin = math.inf
        self.xmax = self.ymax = -math.inf
        self.margin = margin
        self._rot = None  # (angle, cx, cy) while a rotated group is open

    # extent -----------------------------------------------------------------
    def _point(self, x, y, pad=0.0):
        if self._rot:
            a, cx, cy = self._rot
            r = math.radians(a)
            dx, dy = x - cx, y - cy
            x = cx + dx * math.cos(r) - dy * math.sin(r)
            y = cy + dx * math.sin(r) + dy * math.cos(r)
        self.xmin = min(self.xmin, x - pad)
        self.xmax = max(self.xmax, x + pad)
        self.ymin = min(self.ymin, y - pad)
        self.ymax = max(self.ymax, y + pad)

    @staticmethod
    def _style(fill, stroke, width, extra=""):
        s = f'fill="{fill}"'
        if stroke:
            s += f' stroke="{stroke}" stroke-width="{fmt(width)}" stroke-linejoin="round" stroke-linecap="round"'
        return s + (" " + extra if extra else "")

    # primitives ---------------------------------------------------------------
    def ellipse(self, cx, cy, rx, ry, fill, stroke=None, width=0, extra=""):
        pad = width / 2
        for px, py in ((cx - rx, cy), (cx + rx, cy), (cx, cy - ry), (cx, cy + ry),
                       (cx - rx * .71, cy - ry * .71), (cx + rx * .71, cy - ry * .71),
                       (cx - rx * .71, cy + ry * .71), (cx + rx * .71, cy + ry * .71)):
            self._point(px, py, pad)
        if self._rot:  # a rotated ellipse can reach past its axis points: be generous
            for px, py in ((cx - rx, cy - ry), (cx + rx, cy + ry), (cx - rx, cy + ry), (cx + rx, cy - ry)):
                self._point(px, py, pad)
        self.items.append(f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{fmt(rx)}" ry="{fmt(ry)}" '
                          f'{self._style(fill, stroke, width, extra)}/>')

    def circle(self, cx, cy, r, fill, stroke=None, width=0, extra=""):
        self.ellipse(cx, cy, r, r, fill, stroke, width, extra)

    def path(self, d, fill, stroke=None, width=0, extra=""):
        """d uses absolute M/L/Q/C/Z commands only, so every number pair is a point or a
        control point, and the extent of the control points contains the curve."""
        nums = [float(n) for n in _NUM.findall(d)]
        for i in range(0, len(nums) - 1, 2):
            self._point(nums[i], nums[i + 1], width / 2)
        self.items.append(f'<path d="{d}" {self._style(fill, stroke, width, extra)}/>')

    def line(self, d, stroke, width, extra=""):
        self.path(d, "none", stroke, width, extra)

    def capsule(self, x1, y1, x2, y2, r, fill, stroke=None, width=0):
        """A rounded limb from (x1, y1) to (x2, y2) with radius r."""
        ang = math.atan2(y2 - y1, x2 - x1)
        nx, ny = -math.sin(ang) * r, math.cos(ang) * r
        ex, ey = math.cos(ang) * r * 1.33, math.sin(ang) * r * 1.33
        d = (f"M {fmt(x1 + nx)} {fmt(y1 + ny)} L {fmt(x2 + nx)} {fmt(y2 + ny)} "
             f"C {fmt(x2 + nx + ex)} {fmt(y2 + ny + ey)} {fmt(x2 - nx + ex)} {fmt(y2 - ny + ey)} {fmt(x2 - nx)} {fmt(y2 - ny)} "
             f"L {fmt(x1 - nx)} {fmt(y1 - ny)} "
             f"C {fmt(x1 - nx - ex)} {fmt(y1 - ny - ey)} {fmt(x1 + nx - ex)} {fmt(y1 + ny - ey)} {fmt(x1 + nx)} {fmt(y1 + ny)} Z")
        self.path(d, fill, stroke, width)

    def raw(self, text, points, pad=0.0):
        for x, y in points:
            self._point(x, y, pad)
        self.items.append(text)

    def begin_rotate(self, angle, cx, cy):
        self._rot = (angle, cx, cy)
        self.items.append(f'<g transform="rotate({fmt(angle)} {fmt(cx)} {fmt(cy)})">')

    def end_rotate(self):
        self._rot = None
        self.items.append("</g>")

    # output -------------------------------------------------------------------
    def box(self):
        m = self.margin
        x0 = math.floor(self.xmin - m)
        y0 = math.floor(self.ymin - m)
        x1 = math.ceil(self.xmax + m)
        y1 = math.ceil(self.ymax + m)
        return x0, y0, x1 - x0, y1 - y0

    def svg(self, comment=""):
        x0, y0, w, h = self.box()
        head = f"<!-- {comment} -->\n" if comment else ""
        defs = ("  <defs>\n    " + "\n    ".join(self.defs) + "\n  </defs>\n") if self.defs else ""
        body = "\n  ".join(self.items)
        return (f'<?xml version="1.0" encoding="UTF-8"?>\n{head}'
                f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                f'viewBox="{x0} {y0} {w} {h}">\n{defs}  {body}\n</svg>\n')

    def pivot_of(self, x, y):
        """Normalised pivot (0..1 from the bottom-left) of the space point (x, y)."""
        x0, y0, w, h = self.box()
        return [round((x - x0) / w, 4), round(1 - (y - y0) / h, 4)]
