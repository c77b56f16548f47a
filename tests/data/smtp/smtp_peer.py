# A loopback SMTP server for the send peer tests (aiosmtpd). Arguments: mode ("starttls":
# STARTTLS required before AUTH; "smtps": TLS from the first byte; "plain": no STARTTLS
# offered; "drop": like starttls, but the connection is cut once the message has come, before
# the server answers it), the folder for received messages and the log, the certificate and key.
# Logs in "bert" with "secret"; refuses every receiver that begins with "bad@". Each message is
# kept as NNN.eml beside NNN.rcpt (the envelope's receivers); log.txt lists the commands seen.
# Prints its port as the first line and ends when its stdin closes.
import asyncio
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

mode, folder, cert, key = sys.argv[1:5]


def log(line):
    with open(os.path.join(folder, "log.txt"), "a") as f:
        f.write(line + "\n")


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        log("RCPT " + address)
        if address.startswith("bad@"):
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        log("MAIL " + address)
        envelope.mail_from = address
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if mode == "drop":
            log("DROPPED")
            server.transport.abort()
            return "250 OK"
        n = len([f for f in os.listdir(folder) if f.endswith(".eml")])
        with open(os.path.join(folder, "%03d.eml" % n), "wb") as f:
            f.write(envelope.original_content)
        with open(os.path.join(folder, "%03d.rcpt" % n), "w") as f:
            f.write(",".join(envelope.rcpt_tos))
        log("DATA")
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"bert" and auth_data.password == b"secret"
    log("AUTH " + ("ok" if ok else "refused"))
    return AuthResult(success=ok, handled=False)


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)


def make():
    if mode in ("starttls", "drop"):
        return SMTP(Handler(), hostname="127.0.0.1", tls_context=context, require_starttls=True,
                    authenticator=authenticate, auth_require_tls=True)
    return SMTP(Handler(), hostname="127.0.0.1", authenticator=authenticate, auth_require_tls=False)


loop = asyncio.new_event_loop()
asyncio.set_event_loop(loop)
server = loop.run_until_complete(
    loop.create_server(make, "127.0.0.1", 0, ssl=context if mode == "smtps" else None))
print(server.sockets[0].getsockname()[1], flush=True)


def wait_for_stdin():
    sys.stdin.read()
    loop.call_soon_threadsafe(loop.stop)


threading.Thread(target=wait_for_stdin, daemon=True).start()
loop.run_forever()
