"""A client of dqlite's wire protocol (version 1), as much of it as the
cluster test needs: the leader, cluster membership, leadership transfer,
and SQL through a node with text and integer values. Every socket has a
timeout, so no call waits for ever."""
import socket
import struct

PROTOCOL_VERSION = 1

# Requests
LEADER, CLIENT, OPEN, EXEC_SQL, QUERY_SQL, ADD, ASSIGN, REMOVE, CLUSTER, TRANSFER = 0, 1, 3, 8, 9, 12, 13, 14, 16, 17
# Responses
FAILURE, SERVER, SERVERS, DB, RESULT, ROWS, EMPTY = 0, 1, 3, 4, 6, 7, 8
# Value types
INTEGER, FLOAT, TEXT, BLOB, NULL = 1, 2, 3, 4, 5
ROWS_DONE, ROWS_PART = b"\xff" * 8, b"\xee" * 8
VOTER = 0


class Failure(Exception):
    """A request the node answered with a failure: its SQLite code and message."""

    def __init__(self, code, message):
        super().__init__(f"{message} (code {code})")
        self.code, self.message = code, message


def _pad(data):
    return data + b"\0" * (-len(data) % 8)


def _text(s):
    return _pad(s.encode() + b"\0")


def _u64(n):
    return struct.pack("<Q", n)


def _params(values):
    types, body = bytearray(), b""
    for v in values:
        if isinstance(v, int):
            types.append(INTEGER)
            body += struct.pack("<q", v)
        else:
            types.append(TEXT)
            body += _text(v)
    return _pad(bytes([len(values)]) + bytes(types)) + body


class _Reader:
    def __init__(self, body):
        self.body, self.at = body, 0

    def u64(self):
        (v,) = struct.unpack_from("<Q", self.body, self.at)
        self.at += 8
        return v

    def i64(self):
        (v,) = struct.unpack_from("<q", self.body, self.at)
        self.at += 8
        return v

    def u32(self):
        (v,) = struct.unpack_from("<I", self.body, self.at)
        self.at += 4
        return v

    def text(self):
        end = self.body.index(b"\0", self.at)
        s = self.body[self.at:end].decode()
        self.at = end + 1
        self.at += -self.at % 8
        return s

    def peek(self, n):
        return self.body[self.at:self.at + n]

    def value(self, kind):
        if kind in (INTEGER, 11):  # 11: a boolean
            return self.i64()
        if kind == FLOAT:
            (v,) = struct.unpack_from("<d", self.body, self.at)
            self.at += 8
            return v
        if kind in (TEXT, 10):  # 10: an ISO 8601 time
            return self.text()
        if kind == BLOB:
            n = self.u64()
            v = bytes(self.body[self.at:self.at + n])
            self.at += n + (-n % 8)
            return v
        if kind == NULL:
            self.u64()
            return None
        raise ValueError(f"value of unknown type {kind}")


class Node:
    """One connection to one node's address."""

    def __init__(self, address, timeout=5.0):
        host, port = address.rsplit(":", 1)
        self.address = address
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)
        self.sock.settimeout(timeout)
        self.sock.sendall(_u64(PROTOCOL_VERSION))

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _recv(self, n):
        data = bytearray()
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError(f"{self.address} closed the connection")
            data += chunk
        return bytes(data)

    def _response(self):
        words, kind, _, _ = struct.unpack("<IBBH", self._recv(8))
        r = _Reader(self._recv(words * 8))
        if kind == FAILURE:
            code = r.u64()
            raise Failure(code, r.text())
        return kind, r

    def _call(self, kind, body, expect):
        body = _pad(body)
        self.sock.sendall(struct.pack("<IBBH", len(body) // 8, kind, 0, 0) + body)
        got, r = self._response()
        if got != expect:
            raise ValueError(f"{self.address}: response {got} to request {kind}, expected {expect}")
        return r

    def leader(self):
        """The leader's (id, address) as this node knows it; id 0 when it knows none."""
        r = self._call(LEADER, _u64(0), SERVER)
        return r.u64(), r.text()

    def cluster(self):
        """[(id, address, role)] of the configuration this node holds."""
        r = self._call(CLUSTER, _u64(1), SERVERS)
        return [(r.u64(), r.text(), r.u64()) for _ in range(r.u64())]

    def add(self, node_id, address):
        self._call(ADD, _u64(node_id) + _text(address), EMPTY)

    def assign(self, node_id, role):
        self._call(ASSIGN, _u64(node_id) + _u64(role), EMPTY)

    def transfer(self, node_id):
        self._call(TRANSFER, _u64(node_id), EMPTY)

    def open(self, name):
        r = self._call(OPEN, _text(name) + _u64(0) + _text("volatile"), DB)
        return r.u32()

    def execute(self, db, sql, params=()):
        """Runs every statement of sql; (last insert rowid, rows changed)."""
        r = self._call(EXEC_SQL, _u64(db) + _text(sql) + _params(params), RESULT)
        return r.u64(), r.u64()

    def query(self, db, sql, params=()):
        """The rows of one statement, as tuples."""
        r = self._call(QUERY_SQL, _u64(db) + _text(sql) + _params(params), ROWS)
        columns = r.u64()
        for _ in range(columns):
            r.text()
        rows = []
        while True:
            if r.peek(8) == ROWS_DONE:
                return rows
            if r.peek(8) == ROWS_PART:
                # The next batch, which names the columns again.
                kind, r = self._response()
                if kind != ROWS:
                    raise ValueError(f"{self.address}: response {kind} within rows")
                for _ in range(r.u64()):
                    r.text()
                continue
            header = r.body[r.at:r.at + (columns + 1) // 2]
            r.at += (columns + 1) // 2
            r.at += -r.at % 8
            kinds = [(header[i // 2] >> (4 * (i % 2))) & 15 for i in range(columns)]
            rows.append(tuple(r.value(k) for k in kinds))
