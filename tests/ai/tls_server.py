#!/usr/bin/env python3
"""A local HTTPS service for the Windows tests, run beside Wine: its schannel cannot serve TLS.

  tls_server.py start DIR   makes two CAs, each with a certificate for "localhost", in DIR and
                            serves one on each of two ports in the background; leaves
                            DIR/port and DIR/ca.der (the CA to trust), DIR/other_port (a
                            certificate of a CA nobody trusts) and DIR/pid
  tls_server.py stop DIR    stops it and removes DIR

Every request gets the same Anthropic-shaped answer.
"""
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import threading

REPLY = b'{"content":[{"type":"text","text":"secure"}]}'


def make_certificates(d, name):
    """name.ca.der, name.pem and name.key: a CA and a localhost certificate it issued."""
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run = lambda *args: subprocess.run(["openssl", *args], cwd=d, check=True,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-x509", *ec, "-keyout", name + ".ca.key", "-out", name + ".ca.pem", "-days", "1",
        "-subj", "/CN=Tandrel Test CA " + name,
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=localhost")
    with open(os.path.join(d, "ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", name + ".csr", "-CA", name + ".ca.pem", "-CAkey", name + ".ca.key",
        "-CAcreateserial", "-out", name + ".pem", "-days", "1", "-extfile", "ext.cnf")
    run("x509", "-in", name + ".ca.pem", "-outform", "DER", "-out", name + ".ca.der")


def listen(d, name, port_file):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(d, name + ".pem"), os.path.join(d, name + ".key"))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(os.path.join(d, port_file), "w") as f:
        f.write(str(listener.getsockname()[1]))
    return listener, context


def answer(conn):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                return
            body += chunk
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                     + str(len(REPLY)).encode() + b"\r\nConnection: close\r\n\r\n" + REPLY)
    except OSError:
        pass
    finally:
        conn.close()


def serve(listener, context):
    while True:
        raw, _ = listener.accept()
        try:
            conn = context.wrap_socket(raw, server_side=True)
        except (OSError, ssl.SSLError):  # a client that does not trust us hangs up here
            raw.close()
            continue
        threading.Thread(target=answer, args=(conn,), daemon=True).start()


def start(d):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    make_certificates(d, "trusted")
    make_certificates(d, "other")
    shutil.copy(os.path.join(d, "trusted.ca.der"), os.path.join(d, "ca.der"))
    servers = [listen(d, "trusted", "port"), listen(d, "other", "other_port")]
    child = os.fork()
    if child != 0:
        with open(os.path.join(d, "pid"), "w") as f:
            f.write(str(child))
        return
    # The server outlives this command: it must hold none of the streams ctest waits on.
    os.setsid()
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    threads = [threading.Thread(target=serve, args=s, daemon=True) for s in servers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def stop(d):
    try:
        with open(os.path.join(d, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    {"start": start, "stop": stop}[sys.argv[1]](sys.argv[2])
