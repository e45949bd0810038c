#!/usr/bin/python3
"""A stand-in for the text and voice messaging gateway, for tests and demos.
It speaks the binding of messaging::XroshotHttpClient (see docs/messaging.md, "The
messaging service binding") on 127.0.0.1 and prints "PORT <n>" once it
listens.

    xroshot-sim.py [--port N] [--config FILE] [--account SPEC]... [--tls CERT KEY]

Accounts come from --config, a JSON file

    {"accounts": [{"id": "vetly", "password": "vetly1234", "kind": 2,
                   "payment": 23, "balance": 10000, "number": "0701234567",
                   "sender": "베틀리펫", "mobile": "01012345678"}]}

and from --account ID:PASSWORD[:KIND[:PAYMENT[:BALANCE]]] (repeatable). Any
field left out takes the value of the demo account above, which is the only
account when neither option is given. "kind" is the account kind and
"payment" the payment method of the balance answer (2 with 23, 24 or 25 is
an account billed through the phone bill).

Behaviour:
  - bind: result 0 with a session token, 16 for an unknown id, 17 for a
    wrong password (callResult 2 for both refusals);
  - submit: answers 1 and queues one delivery result per recipient entry:
    code 0, send number = the batch number, charge 20 for a text and 50 for
    a voice message taken from the balance (code 7 and no charge once the
    balance is short); a submit whose "batchKey" the account has had
    accepted before answers 1 again and sends, charges and queues nothing;
  - batch-status: {"accepted": true} when the account has had a batch with
    that "batchKey" accepted, else {"accepted": false};
  - every other call needs the bind's token ("Authorization: Bearer ..."),
    else 401.

Control and inspection (no token needed):
  POST /_control with any of
    {"failNext": N, "code": C}   the next N submits answer result C
    {"failResults": N}           the next N delivery results carry code 7
    {"delayNext": S}             the next call waits S seconds before it is
                                 taken up, then runs and answers
    {"lateNext": S}              the next call runs at once and is answered
                                 S seconds later (a lost answer, when the
                                 client gives up first)
    {"garbageNext": N}           the next N calls get an answer that is not JSON
    {"hugeNext": B}              the next call's answer is a JSON object of
                                 B bytes
    {"scrambleResults": N}       from now on delivery results are told newest
                                 first, N more at each poll, and every poll
                                 tells the first three told again (0: plain)
  (a "call" is one of the POSTs; polling for delivery results is left alone)
  GET /_received     every request so far, in order, as JSON: method, target,
                     headers and body (the bind's password shown as "***")
  GET /_accounts     each account's balance and number of batches taken
  POST /_reset       forgets the received requests
"""
import argparse
import json
import secrets
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

DEMO = {
    "id": "vetly",
    "password": "vetly1234",
    "kind": 2,
    "payment": 23,
    "balance": 10000,
    "number": "0701234567",
    "sender": "베틀리펫",
    "mobile": "01012345678",
}
CHARGE = {1: 20, 2: 50}


class State:
    def __init__(self, accounts):
        self.lock = threading.Lock()
        self.accounts = {a["id"]: a for a in accounts}
        self.sessions = {}  # token -> {"id": ..., "results": [...]}
        self.received = []
        self.fail_next = 0
        self.fail_code = 3
        self.fail_results = 0
        self.delay_next = 0.0
        self.late_next = 0.0
        self.garbage_next = 0
        self.huge_next = 0
        self.scramble = 0
        self.batches = {}  # (account id, batch key) -> recipient count


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state = None
    base = ""  # the path the gateway is mounted under, e.g. "/vetly/v1"

    def log_message(self, fmt, *args):  # keep the tests' output clean
        pass

    # -- plumbing --------------------------------------------------------
    late = 0.0

    def answer(self, status, obj=None, raw=None):
        if self.late:
            late, self.late = self.late, 0.0
            time.sleep(late)
        body = raw if raw is not None else json.dumps(obj, ensure_ascii=False).encode("utf-8")
        try:
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client gave up waiting

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def record(self, raw):
        text = raw.decode("utf-8", "replace")
        shown = text
        try:
            body = json.loads(text) if text else None
        except ValueError:
            body = None
        if isinstance(body, dict) and self.route() == "/bind" and "password" in body:
            shown = json.dumps(dict(body, password="***"), ensure_ascii=False)
        entry = {
            "method": self.command,
            "target": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": shown,
        }
        with self.state.lock:
            self.state.received.append(entry)
        return body

    def route(self):
        path = urlsplit(self.path).path
        if self.base and path.startswith(self.base):
            path = path[len(self.base):]
        return path

    def session(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Bearer "):
            return None, None
        token = auth[7:].strip()
        return token, self.state.sessions.get(token)

    def held_back(self):
        """Applies a pending delay or garbage answer; True when answered.
        A late answer is left in self.late for answer() to honour."""
        st = self.state
        with st.lock:
            delay, st.delay_next = st.delay_next, 0.0
            self.late, st.late_next = st.late_next, 0.0
            garbage = st.garbage_next > 0
            if garbage:
                st.garbage_next -= 1
            huge, st.huge_next = st.huge_next, 0
        if delay:
            time.sleep(delay)
        if garbage:
            self.answer(200, raw=b"<html>gateway error</html>")
            return True
        if huge:
            pad = max(0, huge - len(b'{"result":1,"pad":""}'))
            self.answer(200, raw=b'{"result":1,"pad":"' + b"x" * pad + b'"}')
            return True
        return False

    # -- requests --------------------------------------------------------
    def do_GET(self):
        route = self.route()
        if route == "/_received":
            with self.state.lock:
                self.answer(200, self.state.received)
            return
        if route == "/_accounts":
            with self.state.lock:
                taken = {}
                for (acc_id, _key) in self.state.batches:
                    taken[acc_id] = taken.get(acc_id, 0) + 1
                self.answer(200, {a: {"balance": acc["balance"], "batches": taken.get(a, 0)}
                                  for a, acc in self.state.accounts.items()})
            return
        self.record(b"")
        if route != "/results":
            self.answer(404, {"error": "no such call"})
            return
        with self.state.lock:
            _, sess = self.session()
            if sess is None:
                self.answer(401, {"error": "not bound"})
                return
            after = int((parse_qs(urlsplit(self.path).query).get("after") or ["0"])[0])
            told = sess["results"]
            if self.state.scramble:
                # Newest first, a few at a time, the first ones over again.
                for _ in range(min(self.state.scramble, len(sess["hidden"]))):
                    told.append(sess["hidden"].pop())
                new = sorted((r for r in told if r["seq"] > after), key=lambda r: -r["seq"]) + told[:3]
            else:
                told.extend(sess["hidden"])
                sess["hidden"].clear()
                new = [r for r in told if r["seq"] > after]
        self.answer(200, {"results": new})

    def do_POST(self):
        route = self.route()
        raw = self.read_body()
        if route == "/_control":
            self.control(json.loads(raw or b"{}"))
            return
        if route == "/_reset":
            with self.state.lock:
                self.state.received.clear()
            self.answer(200, {})
            return
        body = self.record(raw)
        if not isinstance(body, dict):
            self.answer(400, {"error": "a JSON object is expected"})
            return
        handler = {
            "/bind": self.bind,
            "/user-info": self.user_info,
            "/money-status": self.money_status,
            "/submit": self.submit,
            "/batch-status": self.batch_status,
            "/unbind": self.unbind,
        }.get(route)
        if handler is None:
            self.answer(404, {"error": "no such call"})
            return
        if self.held_back():
            return
        if route != "/bind":
            with self.state.lock:
                token, sess = self.session()
            if sess is None:
                self.answer(401, {"error": "not bound"})
                return
            handler(body, token, sess)
        else:
            handler(body)

    def control(self, c):
        st = self.state
        with st.lock:
            if "failNext" in c:
                st.fail_next = int(c["failNext"])
                st.fail_code = int(c.get("code", 3))
            if "failResults" in c:
                st.fail_results = int(c["failResults"])
            if "delayNext" in c:
                st.delay_next = float(c["delayNext"])
            if "lateNext" in c:
                st.late_next = float(c["lateNext"])
            if "garbageNext" in c:
                st.garbage_next = int(c["garbageNext"])
            if "hugeNext" in c:
                st.huge_next = int(c["hugeNext"])
            if "scrambleResults" in c:
                st.scramble = int(c["scrambleResults"])
        self.answer(200, {})

    def bind(self, body):
        st = self.state
        with st.lock:
            acc = st.accounts.get(body.get("userId", ""))
            if acc is None:
                self.answer(200, {"callResult": 2, "resultCode": 16})
                return
            if acc["password"] != body.get("password"):
                self.answer(200, {"callResult": 2, "resultCode": 17})
                return
            token = secrets.token_hex(16)
            st.sessions[token] = {"id": acc["id"], "results": [], "hidden": [], "seq": 0}
        self.answer(200, {"callResult": 1, "resultCode": 0, "token": token})

    def user_info(self, body, token, sess):
        acc = self.state.accounts[sess["id"]]
        if body.get("userId") != acc["id"]:
            self.answer(200, {"callResult": 1, "error": 2})
            return
        self.answer(200, {
            "callResult": 1, "error": 0, "xroshotNumber": acc["number"], "unused": "",
            "senderName": acc["sender"], "mobile": acc["mobile"],
        })

    def money_status(self, body, token, sess):
        acc = self.state.accounts[sess["id"]]
        if body.get("userId") != acc["id"] or body.get("xroshotNumber") != acc["number"]:
            self.answer(200, {"callResult": 1, "error": 2})
            return
        with self.state.lock:
            balance = acc["balance"]
        self.answer(200, {
            "callResult": 1, "accountKind": acc["kind"], "paymentMethod": acc["payment"], "unused": 0,
            "balance": balance, "others": [0] * 7, "error": 0,
        })

    def submit(self, body, token, sess):
        with self.state.lock:
            result = self.take_batch(body, sess)
        self.answer(200, {"result": result})  # outside the lock: it may be late

    def take_batch(self, body, sess):
        st = self.state
        if st.fail_next > 0:
            st.fail_next -= 1
            return st.fail_code
        kind = int(body.get("kind", 0))
        if kind not in CHARGE:
            return 153
        entries = [e for e in str(body.get("recipients", "")).split(";") if e]
        if not entries or len(entries) != int(body.get("recipientCount", -1)):
            return 3
        acc = st.accounts[sess["id"]]
        key = body.get("batchKey")
        if isinstance(key, str) and key:
            if (acc["id"], key) in st.batches:
                return 1  # the batch it already has
            st.batches[(acc["id"], key)] = len(entries)
        batch = int(body.get("batchNumber", 0))
        for i, _ in enumerate(entries, 1):
            code, charge = 0, CHARGE[kind]
            if st.fail_results > 0:
                st.fail_results -= 1
                code, charge = 7, 0
            elif acc["balance"] < charge:
                code, charge = 7, 0
            acc["balance"] -= charge
            sess["seq"] += 1
            sess["hidden"].append({"seq": sess["seq"], "values": [kind, 1, i, code, batch, 0, charge, 0]})
        return 1

    def batch_status(self, body, token, sess):
        with self.state.lock:
            key = body.get("batchKey")
            known = isinstance(key, str) and (sess["id"], key) in self.state.batches
        self.answer(200, {"accepted": known})

    def unbind(self, body, token, sess):
        with self.state.lock:
            self.state.sessions.pop(token, None)
        self.answer(200, {"result": 1})


def parse_account(spec):
    parts = spec.split(":")
    if len(parts) < 2:
        raise argparse.ArgumentTypeError("ID:PASSWORD[:KIND[:PAYMENT[:BALANCE]]] expected")
    acc = dict(DEMO, id=parts[0], password=parts[1])
    for key, value in zip(("kind", "payment", "balance"), parts[2:]):
        acc[key] = int(value)
    return acc


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--base", default="", help="path the gateway answers under, e.g. /vetly/v1")
    ap.add_argument("--config")
    ap.add_argument("--account", action="append", type=parse_account, default=[])
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = ap.parse_args()

    accounts = []
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            accounts += [dict(DEMO, **a) for a in json.load(f).get("accounts", [])]
    accounts += args.account
    if not accounts:
        accounts = [dict(DEMO)]

    Handler.state = State(accounts)
    Handler.base = args.base.rstrip("/")
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
