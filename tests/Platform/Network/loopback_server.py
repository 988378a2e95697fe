"""HTTP and SMTP servers on 127.0.0.1 for the network tests.

Run by the tests with Debian's /usr/bin/python3 (aiosmtpd). Prints "PORT <n>" once it listens,
and stops when its standard input closes or after ten minutes, whichever comes first.

  loopback_server.py http [--tls CERT KEY] [--root DIR [--routes FILE]] [--log FILE]
  loopback_server.py smtp --out DIR [--auth LOGIN PASSWORD] [--starttls CERT KEY | --tls CERT KEY]
                         [--refuse ADDRESS] [--drop N before-end|after-end] [--log FILE]

The SMTP server writes each message it accepts as DIR/message-N.json, already parsed. --refuse
answers 550 to that recipient. --drop cuts the connection at the N-th DATA command: before-end
right after the command (nothing of the message arrives), after-end once the whole message has
arrived and been written out, without acknowledging it. With --log it appends the name of every
command it receives (EHLO, AUTH, MAIL …) to FILE, one a line, before answering it.
With --root the HTTP server serves the files of DIR instead of its own routes; a file
"NAME.redirect" makes NAME answer 302 to the address it holds. With --log it appends the path of
every request it receives to FILE, one a line, before answering. --routes names a JSON list of
[text, file] pairs: a request whose path and query hold the text is answered with that file of DIR
(the first pair that matches), whatever its path.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import functools
import http.server
import json
import logging
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import warnings

LIFETIME_SECONDS = 600


def listening_socket():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    return sock


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def announce(sock):
    print("PORT %d" % sock.getsockname()[1], flush=True)


def stop_when_stdin_closes(stop):
    def wait():
        sys.stdin.read()
        stop()
    threading.Thread(target=wait, daemon=True).start()
    threading.Timer(LIFETIME_SECONDS, stop).start()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", length=True, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        if length:
            self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.server.request_log:
            with open(self.server.request_log, "a", encoding="utf-8") as log:
                log.write(self.path + "\n")
        if self.server.root:
            self.serve_file()
            return
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        query = urllib.parse.parse_qs(url.query)
        if parts[0] == "hello":
            self.answer(200, b"hello")
        elif parts[0] == "bytes":
            self.answer(200, b"x" * int(parts[1]))
        elif parts[0] == "stream":
            self.answer(200, b"x" * int(parts[1]), length=False)
        elif parts[0] == "status":
            self.answer(int(parts[1]), b"status")
        elif parts[0] == "redirect":
            self.answer(302, b"", headers=[("Location", query["to"][0])])
        elif parts[0] == "slow":
            self.send_response(200)
            self.send_header("Content-Length", "4")
            self.end_headers()
            self.wfile.flush()
            time.sleep(10)
            self.wfile.write(b"late")
        else:
            self.answer(404, b"unknown")


    def serve_file(self):
        relative = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
        for text, file in self.server.routes:
            if text in self.path:
                relative = file
                break
        root = os.path.realpath(self.server.root)
        path = os.path.realpath(os.path.join(root, relative))
        if os.path.commonpath([root, path]) != root:
            self.answer(404, b"unknown")
        elif os.path.isfile(path + ".redirect"):
            with open(path + ".redirect", encoding="utf-8") as target:
                self.answer(302, b"", headers=[("Location", target.read().strip())])
        elif os.path.isfile(path):
            with open(path, "rb") as served:
                body = served.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/html" if path.endswith(".html") else "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.answer(404, b"unknown")


def run_http(args):
    sock = listening_socket()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler, bind_and_activate=False)
    server.socket.close()
    announce(sock)
    server.socket = tls_context(*args.tls).wrap_socket(sock, server_side=True) if args.tls else sock
    server.daemon_threads = True
    server.root = args.root
    server.request_log = args.log
    server.routes = []
    if args.routes:
        with open(args.routes, encoding="utf-8") as routes:
            server.routes = json.load(routes)
    stop_when_stdin_closes(lambda: threading.Thread(target=server.shutdown).start())
    server.serve_forever()


def summary(envelope, session):
    message = email.message_from_bytes(envelope.content, policy=email.policy.default)
    result = {
        "mail_from": envelope.mail_from,
        "rcpt_tos": envelope.rcpt_tos,
        "login": session.auth_data.login.decode() if session.auth_data else None,
        "header_names": [name for name, _ in message.raw_items()],
        "subject": str(message.get("Subject", "")),
        "from": str(message.get("From", "")),
        "to": str(message.get("To", "")),
        "cc": str(message.get("Cc", "")),
        "text": None,
        "html": None,
        "attachments": [],
    }
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            result["attachments"].append({
                "filename": part.get_filename(),
                "type": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True)).decode(),
            })
        elif part.get_content_type() == "text/plain":
            result["text"] = part.get_content()
        elif part.get_content_type() == "text/html":
            result["html"] = part.get_content()
    return result


def run_smtp(args):
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

    # Refused handshakes are what some tests want; keep the test output to their own lines.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore", DeprecationWarning)

    os.makedirs(args.out, exist_ok=True)
    count = [0]
    data_commands = [0]
    drop_at = int(args.drop[0]) if args.drop else 0
    drop_when = args.drop[1] if args.drop else None

    class MessageHandler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if args.refuse and address.lower() == args.refuse.lower():
                return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            path = os.path.join(args.out, "message-%d.json" % count[0])
            with open(path + ".tmp", "w", encoding="utf-8") as out:
                json.dump(summary(envelope, session), out)
            os.replace(path + ".tmp", path)
            if drop_when == "after-end" and data_commands[0] == drop_at:
                server.transport.abort()
            return "250 OK"

    class DroppingSMTP(SMTP):
        async def smtp_DATA(self, arg):
            data_commands[0] += 1
            if drop_when == "before-end" and data_commands[0] == drop_at:
                self.transport.abort()
                return
            await super().smtp_DATA(arg)

    def logged(name):
        answer = getattr(DroppingSMTP, "smtp_" + name)

        @functools.wraps(answer)  # keeps what HELP tells of the command
        async def command(self, arg):
            with open(args.log, "a", encoding="utf-8") as log:
                log.write(name + "\n")
            await answer(self, arg)
        return command

    LoggingSMTP = type("LoggingSMTP", (DroppingSMTP,), {
        attribute: logged(attribute[len("smtp_"):]) for attribute in dir(DroppingSMTP) if attribute.startswith("smtp_")})
    server_class = LoggingSMTP if args.log else DroppingSMTP

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and args.auth is not None
              and auth_data.login.decode() == args.auth[0] and auth_data.password.decode() == args.auth[1])
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    options = {"auth_require_tls": False}
    if args.auth:
        options["authenticator"] = authenticator
    if args.starttls:
        options["tls_context"] = tls_context(*args.starttls)

    loop = asyncio.new_event_loop()
    sock = listening_socket()
    implicit = tls_context(*args.tls) if args.tls else None
    loop.run_until_complete(loop.create_server(lambda: server_class(MessageHandler(), **options), sock=sock, ssl=implicit))
    announce(sock)
    stop_when_stdin_closes(lambda: loop.call_soon_threadsafe(loop.stop))
    loop.run_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["http", "smtp"])
    parser.add_argument("--out")
    parser.add_argument("--auth", nargs=2)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--starttls", nargs=2)
    parser.add_argument("--refuse")
    parser.add_argument("--drop", nargs=2)
    parser.add_argument("--root")
    parser.add_argument("--log")
    parser.add_argument("--routes")
    args = parser.parse_args()
    if args.kind == "http":
        run_http(args)
    else:
        run_smtp(args)
    os._exit(0)


if __name__ == "__main__":
    main()
