#!/usr/bin/python3
"""A mail server on loopback for the mail sender's tests and bench.

    smtp_server.py serve FOLDER [--user U] [--password P] [--refuse ADDR] [--discard]
        Listens on 127.0.0.1, prints "PORT <n>", requires AUTH LOGIN (plain
        text allowed on loopback), refuses ADDR with 550, saves each message
        as FOLDER/<n>.eml with its envelope recipients in FOLDER/<n>.rcpt
        (unless --discard), and keeps FOLDER/connections: "<most open at
        once> <all so far> <messages held>". A message to an address
        containing "hang" is never answered after its data; it is held from
        the moment its data has arrived.

    smtp_server.py decode FOLDER
        Prints the saved messages as JSON, read back with Python's email
        package: headers decoded, body and attachments with their names.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import sys
from email.header import decode_header, make_header


def serve(args):
    import logging
    import warnings
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

    # Plain AUTH on loopback is the point here; keep the test output clean.
    warnings.filterwarnings("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)

    folder = args.folder
    os.makedirs(folder, exist_ok=True)
    stats = {"open": 0, "max": 0, "all": 0, "saved": 0, "held": 0}

    def write_stats():
        tmp = os.path.join(folder, "connections.tmp")
        with open(tmp, "w") as f:
            f.write("%d %d %d\n" % (stats["max"], stats["all"], stats["held"]))
        os.replace(tmp, os.path.join(folder, "connections"))

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if args.refuse and address.lower() == args.refuse.lower():
                return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if any("hang" in r for r in envelope.rcpt_tos):
                stats["held"] += 1
                write_stats()
                await asyncio.Event().wait()
            stats["saved"] += 1
            n = stats["saved"]
            if not args.discard:
                base = os.path.join(folder, "%05d" % n)
                with open(base + ".rcpt", "w") as f:
                    f.write("\n".join(envelope.rcpt_tos) + "\n")
                with open(base + ".tmp", "wb") as f:
                    f.write(envelope.original_content)
                os.replace(base + ".tmp", base + ".eml")
            return "250 2.0.0 OK: queued as %d" % n

    def authenticator(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword)
                and auth_data.login == args.user.encode()
                and auth_data.password == args.password.encode()):
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)

    class CountingSMTP(SMTP):
        def connection_made(self, transport):
            stats["open"] += 1
            stats["all"] += 1
            stats["max"] = max(stats["max"], stats["open"])
            write_stats()
            super().connection_made(transport)

        def connection_lost(self, exc):
            stats["open"] -= 1
            super().connection_lost(exc)

    handler = Handler()

    def factory():
        return CountingSMTP(handler, hostname="mail.test", authenticator=authenticator,
                            auth_required=True, auth_require_tls=False)

    async def main():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(factory, "127.0.0.1", 0)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        # Ends with the test that started it, even one killed midway: its
        # end of our standard input closes then.
        gone = asyncio.Event()
        loop.add_reader(sys.stdin.fileno(), lambda: os.read(sys.stdin.fileno(), 4096) or gone.set())
        await gone.wait()
        server.close()

    asyncio.run(main())


def decoded_param(part, name):
    value = part.get_param(name, header="content-type")
    if value is None:
        return None
    if isinstance(value, tuple):
        value = email.utils.collapse_rfc2231_value(value)
    return str(make_header(decode_header(value)))


def decode(args):
    out = []
    for name in sorted(os.listdir(args.folder)):
        if not name.endswith(".eml"):
            continue
        base = os.path.join(args.folder, name[:-4])
        with open(base + ".eml", "rb") as f:
            raw = f.read()
        with open(base + ".rcpt") as f:
            rcpt = [line for line in f.read().splitlines() if line]
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        sender = msg["From"].addresses[0] if msg["From"] else None
        body = msg.get_body(preferencelist=("html", "plain"))
        date = msg["Date"]
        entry = {
            "rcpt": rcpt,
            "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] else [],
            "from_name": sender.display_name if sender else None,
            "from_address": sender.addr_spec if sender else None,
            "subject": str(msg["Subject"]) if msg["Subject"] is not None else None,
            "message_id": str(msg["Message-ID"]) if msg["Message-ID"] else None,
            "date": date.datetime.isoformat() if date is not None and date.datetime else None,
            "mime_version": str(msg["MIME-Version"]) if msg["MIME-Version"] else None,
            "mailer": str(msg["X-Mailer"]) if msg["X-Mailer"] else None,
            "priority": str(msg["X-Priority"]) if msg["X-Priority"] else None,
            "body_type": body.get_content_type() if body else None,
            "body_charset": body.get_content_charset() if body else None,
            "body": body.get_content() if body else None,
            "defects": [type(d).__name__ for d in msg.defects],
            "attachments": [],
        }
        for part in msg.iter_attachments():
            entry["attachments"].append({
                "filename": part.get_filename(),
                "name": decoded_param(part, "name"),
                "data": part.get_payload(decode=True).hex(),
                "defects": [type(d).__name__ for d in part.defects],
            })
        out.append(entry)
    json.dump(out, sys.stdout, ensure_ascii=False)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve")
    s.add_argument("folder")
    s.add_argument("--user", default="shop")
    s.add_argument("--password", default="secret")
    s.add_argument("--refuse", default="")
    s.add_argument("--discard", action="store_true")
    d = sub.add_parser("decode")
    d.add_argument("folder")
    args = parser.parse_args()
    if args.command == "serve":
        serve(args)
    else:
        decode(args)


if __name__ == "__main__":
    main()
