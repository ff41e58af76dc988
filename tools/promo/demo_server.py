#!/usr/bin/env python3
"""A local promo server for trying the cross-promotion on the desktop.

Serves GET /Scr/getpromosetjson.php with a promo set of made-up apps whose icons are the game's own
story icons (assets/art/UI/icon_*.svg, rasterised with rsvg-convert), and the icons under /icons/.

    tools/promo/demo_server.py --port 8080 &
    build/bin/fourbirthdays --promo-host http://127.0.0.1:8080
"""
import argparse
import http.server
import json
import pathlib
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
ICONS = ["cake", "balloons", "car", "drawing", "books", "flag", "candles", "weathervane"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--port", type=int, default=8080)
    args = ap.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="fb-promo-demo-"))
    for name in ICONS:
        svg = ROOT / "assets" / "art" / "UI" / f"icon_{name}.svg"
        subprocess.run(["rsvg-convert", "-w", "256", "-h", "256", "-o", str(folder / f"{name}.png"), str(svg)],
                       check=True)
    base = f"http://127.0.0.1:{args.port}"
    promo_set = {
        "pub": "FourBirthdaysDemo",
        "promo_set": [
            {"app_bundle": f"org.example.{name}", "app_alias": f"org.example.{name}",
             "app_name": name.capitalize(), "app_weight": float(len(ICONS) - i),
             "icon_url": f"{base}/icons/{name}.png"}
            for i, name in enumerate(ICONS)
        ],
    }
    body = json.dumps(promo_set).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path == "/Scr/getpromosetjson.php":
                self.answer(body, "application/json")
            elif path.startswith("/icons/") and (folder / path[len("/icons/"):]).is_file():
                self.answer((folder / path[len("/icons/"):]).read_bytes(), "image/png")
            else:
                self.send_error(404)

        def answer(self, data, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    print(f"promo demo server on {base} (icons in {folder})", flush=True)
    http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler).serve_forever()


if __name__ == "__main__":
    main()
