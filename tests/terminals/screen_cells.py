"""Reading a terminal's screen back from a screenshot of its window.

Nothing about the terminal's font, padding or colours is assumed: the grid is found from two
reverse-video cells the shell page puts in the corners (a cell's background fills exactly the
cell in every terminal), and the glyphs are learnt from the same page, drawn by the same
terminal in the same font. A cell is then read by comparing which of its pixels stand out
from its own background with the learnt glyphs, so the colours it is drawn in do not matter.
The cursor shows as a cell that is no glyph as drawn: a block (the cell's ground is another
colour than its row's), an underline (full rows lit at the bottom) or a bar (at the left).
"""
import numpy as np

ROWS, COLS = 25, 80
FIRST, LAST = 33, 126  # the printable characters the page shows, in two rows each
PAGE_GLYPH_ROWS = ((3, False), (5, True))  # (first of the two rows, bold)


def from_ppm(data):
    """A binary PPM (P6, 8 bits) as an (height, width, 3) array."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data, dtype=np.uint8, count=width * height * 3, offset=pos)
    return pixels.reshape(height, width, 3)


def packed(pixels):
    p = pixels.astype(np.int32)
    return (p[..., 0] << 16) | (p[..., 1] << 8) | p[..., 2]


def unpack(colour):
    return ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255)


def hex_colour(rgb):
    return "#%02X%02X%02X" % tuple(int(c) for c in rgb)


def mode(values):
    v, counts = np.unique(values.ravel(), return_counts=True)
    return int(v[np.argmax(counts)])


def distance(a, b):
    return float(np.sqrt(sum((int(x) - int(y)) ** 2 for x, y in zip(a, b))))


class Grid:
    """Where the 80 x 25 cells lie in the window's image."""

    def __init__(self, x0, y0, cw, ch):
        self.x0, self.y0, self.cw, self.ch = x0, y0, cw, ch

    def __repr__(self):
        return "cells %dx%d px from (%d,%d)" % (self.cw, self.ch, self.x0, self.y0)

    @staticmethod
    def find(image):
        """From the shell page: reverse-video cells at row 1 column 1 and at row 25 column 80,
        the window's ground everywhere around them. A window's own bars (a toolbar above, a
        scroll bar beside) are passed over: each row's first pixel off the ground is tried in
        turn until one starts such a grid."""
        p = packed(image)
        ground = mode(p)
        ys, xs = np.nonzero(p != ground)
        if len(ys) == 0:
            raise ValueError("the window is blank")
        tried = []
        for y in np.unique(ys)[:200]:
            x = int(xs[ys == y].min())
            try:
                return Grid._from_corner(p, int(y), x)
            except ValueError as e:
                tried.append(str(e))
        raise ValueError(tried[0])

    @staticmethod
    def _from_corner(p, y0, x0):
        block = p[y0, x0]
        x1 = x0
        while x1 + 1 < p.shape[1] and p[y0, x1 + 1] == block:
            x1 += 1
        y1 = y0
        while y1 + 1 < p.shape[0] and p[y1 + 1, x0] == block:
            y1 += 1
        grid = Grid(x0, y0, x1 - x0 + 1, y1 - y0 + 1)
        # the other corner cell must end exactly where 80 x 25 such cells end
        yb, xb = grid.y0 + ROWS * grid.ch - 1, grid.x0 + COLS * grid.cw - 1
        if yb >= p.shape[0] or xb >= p.shape[1]:
            raise ValueError("%s do not fit the %dx%d window" % (grid, p.shape[1], p.shape[0]))
        corner = p[yb - grid.ch + 1:yb + 1, xb - grid.cw + 1:xb + 1]
        if not (corner == block).all():
            raise ValueError("no reverse cell at row 25 column 80 for %s" % grid)
        return grid

    def cells(self, image):
        """(25, 80, ch, cw, 3): the image cut into its cells."""
        area = image[self.y0:self.y0 + ROWS * self.ch, self.x0:self.x0 + COLS * self.cw]
        return area.reshape(ROWS, self.ch, COLS, self.cw, 3).transpose(0, 2, 1, 3, 4)

    def fits(self, image):
        return (self.y0 + ROWS * self.ch <= image.shape[0] and
                self.x0 + COLS * self.cw <= image.shape[1])


def grounds_of(cells):
    """The commonest colour of each cell: (n, ch, cw, 3) -> (n,) packed colours, at once."""
    n = cells.shape[0]
    p = np.sort(packed(cells).reshape(n, -1), axis=1)
    width = p.shape[1]
    starts = np.ones(p.shape, dtype=bool)
    starts[:, 1:] = p[:, 1:] != p[:, :-1]
    at = np.flatnonzero(starts)  # where each run of one colour begins, row by row
    length = np.diff(np.append(at, n * width))
    cell = at // width
    # the longest run of each cell first, then the first of each cell's runs in that order
    order = np.lexsort((-length, cell))
    _, first = np.unique(cell[order], return_index=True)
    return p.ravel()[at[order[first]]]


def cell_ground(cell):
    return int(grounds_of(cell[None])[0])


def apart(cells, grounds):
    """Each pixel's distance from its cell's ground: (n, ch, cw, 3), (n,) -> (n, ch, cw)."""
    g = np.stack([(grounds >> 16) & 255, (grounds >> 8) & 255, grounds & 255], axis=-1)
    diff = cells.astype(np.int32) - g[:, None, None, :].astype(np.int32)
    return np.sqrt((diff ** 2).sum(axis=-1))


def text_distance(d, own):
    """How far a row's text stands from its ground: the median of the farthest pixels of its
    glyph cells (those on the row's ground), which one cursor cell cannot move."""
    fars = d.reshape(len(d), -1).max(axis=1)[own]
    fars = fars[fars >= 48]
    return float(np.median(fars)) if len(fars) else None


def coverage(cells):
    """How much of each pixel is ink, 0 to 1, against its cell's ground, for a row of cells:
    the distance from the ground over the row's text distance. A cell whose ground is not the
    row's (a block cursor, a cell painted in another colour) is measured by its own farthest
    pixel; a cell with nothing 48 apart from its ground is blank."""
    grounds = grounds_of(cells)
    values, counts = np.unique(grounds, return_counts=True)
    row_ground = int(values[np.argmax(counts)])
    d = apart(cells, grounds)
    own = grounds == row_ground
    far = text_distance(d, own)
    cell_far = d.reshape(len(d), -1).max(axis=1)
    scale = np.where(own & (far is not None), far or 1.0, cell_far)
    cov = np.clip(d / np.maximum(scale, 1.0)[:, None, None], 0.0, 1.0)
    cov[cell_far < 48] = 0.0
    return cov, own


class Reader:
    """Reads cells as characters with the glyphs the terminal drew on the shell page."""

    def __init__(self, grid, page_image):
        self.grid = grid
        cells = grid.cells(page_image)
        names, glyphs = [" "], [np.zeros((grid.ch, grid.cw))]
        for row, bold in PAGE_GLYPH_ROWS:
            cov = np.concatenate([coverage(cells[row - 1])[0], coverage(cells[row])[0]])
            for code in range(FIRST, LAST + 1):
                names.append(chr(code))
                glyphs.append(cov[code - FIRST])
        self.names = names
        self.glyphs = np.array(glyphs)
        self.flat = self.glyphs.reshape(len(glyphs), -1)
        self.norms = (self.flat ** 2).sum(axis=1)
        normal = self.flat[:LAST - FIRST + 2]
        gaps = self.euclid(normal, slice(0, len(normal)))
        gaps[np.diag_indices(len(normal))] = np.inf
        # two glyphs this close are told apart by the font only; a cell is read as a glyph
        # when it is within a third of that of it
        self.closest_pair = float(gaps.min())
        self.tolerance = max(0.75, self.closest_pair / 3)

    def euclid(self, flat, which=slice(None)):
        """Distances between cells (n, ch*cw) and the glyphs, (n, glyphs)."""
        sq = ((flat ** 2).sum(axis=1)[:, None] + self.norms[None, which] -
              2 * flat @ self.flat[which].T)
        return np.sqrt(np.maximum(sq, 0.0))

    def candidates(self, alphabet):
        if alphabet is None:
            return np.ones(len(self.names), dtype=bool)
        return np.array([n in alphabet for n in self.names])

    def read_cells(self, cells, alphabet=None):
        """[(character or '?', cursor)] for a row of cells, cursor None, 'block', 'underline',
        'bar' or 'other' (no glyph and no cursor shape we know). With an alphabet, only its
        characters are candidates: an underline cursor on a blank is an underscore else."""
        cov, own = coverage(cells)
        flat = cov.reshape(len(cells), -1)
        inked = flat.any(axis=1)
        out = [(" ", None if own[i] else "block") for i in range(len(cells))]
        if not inked.any():
            return out
        d = self.euclid(flat[inked])
        d[:, ~self.candidates(alphabet)] = np.inf
        for k, i in enumerate(np.flatnonzero(inked)):
            best = int(np.argmin(d[k]))
            name, ok = self.names[best], d[k, best] <= self.tolerance
            if not own[i]:
                # a block cursor, or a cell painted in another colour: its glyph still reads
                out[i] = (name if ok else "?", "block")
            elif ok:
                out[i] = (name, None)
            else:
                out[i] = self.drawn_over(cov[i], np.argsort(d[k])[:4])
        return out

    def drawn_over(self, cov, nearest):
        """Something drawn over a glyph: an underline (rows inked across most of the cell, in
        its lower half) or a bar (columns inked down most of it, in its left half)."""
        ch, cw = cov.shape
        for g in nearest:
            extra = np.clip(cov - self.glyphs[g], 0.0, 1.0)
            for shape, band, half in (
                    ("underline", extra.mean(axis=1) >= 0.6, slice(0, ch - ch // 2)),
                    ("bar", extra.mean(axis=0) >= 0.6, slice(cw // 2, cw))):
                if not band.any() or band[half].any():
                    continue
                rest = cov - self.glyphs[g]
                if shape == "underline":
                    rest[band, :] = 0
                else:
                    rest[:, band] = 0
                # what is left once the band is taken away must be that glyph
                if np.sqrt((rest ** 2).sum()) <= self.tolerance:
                    return self.names[g], shape
        return "?", "other"

    def read_cell(self, row_cells, col, alphabet=None):
        """One cell, measured against the rest of its row (columns from 1)."""
        return self.read_cells(row_cells, alphabet)[col - 1]

    def read_row(self, image, row, alphabet=None):
        """The row's text (trailing blanks kept) and its cursor cells as {column: shape}."""
        return self.read_row_cells(self.grid.cells(image)[row - 1], alphabet)

    def read_row_cells(self, cells, alphabet=None):
        text, cursor = [], {}
        for col, (ch, shape) in enumerate(self.read_cells(cells, alphabet), start=1):
            text.append(ch)
            if shape is not None:
                cursor[col] = shape
        return "".join(text), cursor

    def read_screen(self, image, rows=ROWS, cols=COLS):
        """Every row (trailing blanks dropped) and the cursor cells as {(row, column): shape};
        rows and cols for a terminal made smaller than the grid was found at."""
        g = self.grid
        area = image[g.y0:g.y0 + rows * g.ch, g.x0:g.x0 + cols * g.cw]
        if area.shape[0] < rows * g.ch or area.shape[1] < cols * g.cw:
            return None, None
        cells = area.reshape(rows, g.ch, cols, g.cw, 3).transpose(0, 2, 1, 3, 4)
        out, cursor = [], {}
        for r in range(rows):
            text, c = self.read_row_cells(cells[r])
            out.append(text.rstrip())
            for col, shape in c.items():
                cursor[(r + 1, col)] = shape
        return out, cursor


def screen_colours(grid, image, skip_row=None):
    """The ground of the whole 80 x 25 area, and the colour of its text: its pixel farthest
    from that ground, a stroke's core that the glyph covers whole (blended edges and thin
    strokes come out darker). The row skip_row (the entry line, whose cursor has a colour of
    its own) is left out."""
    area = image[grid.y0:grid.y0 + ROWS * grid.ch, grid.x0:grid.x0 + COLS * grid.cw]
    if skip_row is not None:
        area = np.delete(area, np.s_[(skip_row - 1) * grid.ch:skip_row * grid.ch], axis=0)
    p = packed(area)
    ground = mode(p)
    g = np.array(unpack(ground), dtype=np.int32)
    d = ((area.astype(np.int32) - g) ** 2).sum(axis=-1)
    y, x = np.unravel_index(np.argmax(d), d.shape)
    return unpack(ground), tuple(int(c) for c in area[y, x])


def cell_colour(grid, image, row, col):
    """The colour at the centre of a cell: for the page's colour patches."""
    y = grid.y0 + (row - 1) * grid.ch + grid.ch // 2
    x = grid.x0 + (col - 1) * grid.cw + grid.cw // 2
    return tuple(int(c) for c in image[y, x])
