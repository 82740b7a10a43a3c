#!/usr/bin/env python3
"""A stand-in for a game portal's host program, to run by hand.

Starts the game on one end of a socket pair (passed as "-wnd=<hex descriptor>" with the portal switch),
prints every message text the game posts, and sends the host commands typed on standard input, one number
a line (1 menu, 2 mute, 3 unmute, 4 suspend, 5/6/9/10 resume, 7 start play, 8 restart).

    python3 tests/support/portalhost.py --mode vop [--program build/thistledown] [-- more game arguments]

Records either way are three little-endian 32-bit words: {0x400, wParam, lParam}; a text comes in groups
of 8 bytes (wParam bytes 0-3, lParam bytes 4-7) up to and including its terminating zero byte.
"""
import argparse
import os
import socket
import struct
import subprocess
import sys
import threading

HOST_MESSAGE = 0x400


def read_texts(sock):
    text = b""
    buffer = b""
    while True:
        data = sock.recv(4096)
        if not data:
            print("[game closed the channel]", flush=True)
            return
        buffer += data
        while len(buffer) >= 12:
            message, w, l = struct.unpack("<III", buffer[:12])
            buffer = buffer[12:]
            if message != HOST_MESSAGE:
                continue
            group = struct.pack("<II", w, l)
            end = group.find(b"\0")
            if end < 0:
                text += group
                continue
            text += group[:end]
            print("game: " + text.decode("latin-1"), flush=True)
            text = b""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mode", choices=["vop", "quarn", "orvel"], default="vop")
    parser.add_argument("--program", default=os.path.join("build", "thistledown"))
    parser.add_argument("rest", nargs="*", help="more arguments for the game (after --)")
    args = parser.parse_args()

    host, game = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    program = os.path.abspath(args.program)
    command = [program, "-wnd=%x" % game.fileno(), "-" + args.mode] + args.rest
    process = subprocess.Popen(command, pass_fds=[game.fileno()], cwd=os.path.dirname(program))
    game.close()
    threading.Thread(target=read_texts, args=(host,), daemon=True).start()
    print("host: started %s; type command numbers" % " ".join(command), flush=True)
    try:
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                number = int(line)
            except ValueError:
                print("host: a command is a number", flush=True)
                continue
            host.sendall(struct.pack("<III", HOST_MESSAGE, number & 0xFFFFFFFF, 0))
            if process.poll() is not None:
                break
    except (KeyboardInterrupt, BrokenPipeError):
        pass
    host.close()
    process.wait()
    print("host: game exited with %d" % process.returncode)


if __name__ == "__main__":
    main()
