"""Three dqlite nodes on 127.0.0.1, each a process with kytext registered,
checked through each node's address.

    python3 tests/dqlite/cluster_test.py HOST WORKDIR VERSION
    python3 tests/dqlite/cluster_test.py --missing REASON

HOST is the node program (tests/dqlite/host.c), VERSION what ky_version()
must say. The nodes form one cluster; the table is that of
tests/fixtures/host_checks.json, with a UNIQUE column under VE1200_NOCASE.
Through every node's address the test finds the leader and runs the
fixture's checks (upper, lower, LIKE, ORDER BY, the unique index), which
must give the known answers; a
write sent to a follower is refused, one sent to the leader is replicated.
Leadership then moves to each node in turn, so that every node's process
runs the queries itself; then the leader is stopped and the two others must
elect a new one and answer the same, and the stopped node, started again,
catches up. A node started without kytext answers "no such collation
sequence" once it leads. Every node is stopped at the end, also when a
check fails; each wait is bounded.

With --missing, or without HOST, the test reports SKIPPED with REASON and
exits 77, unless KYTEXT_REQUIRE_HOSTS=1 (CI's step for the hosts), where a
missing host fails.
"""
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.dirname(here)]
import host_checks  # noqa: E402
import wire  # noqa: E402

CHECKS = host_checks.load()

def fail(message):
    raise AssertionError(message)


def deadline_loop(seconds, what):
    """Yields until the caller breaks out; fails after the given time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        yield
        time.sleep(0.05)
    fail(f"{what}: not within {seconds} s")


def free_ports(count):
    socks = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
    ports = [s.getsockname()[1] for s in socks]
    for s in socks:
        s.close()
    return ports


class Cluster:
    def __init__(self, host, workdir):
        self.host, self.workdir = host, workdir
        self.addresses = {i: f"127.0.0.1:{p}" for i, p in zip((1, 2, 3), free_ports(3))}
        self.processes = {}

    def start(self, node, *options):
        data = os.path.join(self.workdir, f"node{node}")
        os.makedirs(data, exist_ok=True)
        p = subprocess.Popen([self.host, str(node), self.addresses[node], data, "--lifetime", "120", *options],
                             stdout=subprocess.PIPE, stderr=open(os.path.join(self.workdir, f"node{node}.log"), "a"))
        self.processes[node] = p
        ready, _, _ = select.select([p.stdout], [], [], 10)
        if not ready or p.stdout.readline() != b"ready\n":
            fail(f"node {node} did not start (see {self.workdir}/node{node}.log)")

    def stop(self, node):
        p = self.processes.pop(node)
        p.send_signal(signal.SIGTERM)
        try:
            rc = p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            fail(f"node {node} did not stop within 10 s of SIGTERM")
        if rc != 0:
            fail(f"node {node} exited with {rc} (see {self.workdir}/node{node}.log)")

    def stop_all(self):
        for node in list(self.processes):
            p = self.processes.pop(node)
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def running(self):
        return sorted(self.processes)

    def leader_through(self, node):
        """The leader's id as the node at that address tells it (0: none yet)."""
        try:
            with wire.Node(self.addresses[node], timeout=2) as n:
                return n.leader()[0]
        except (OSError, wire.Failure):
            return 0

    def agreed_leader(self, among=None, seconds=15):
        """The leader once every running node names the same one, among those given."""
        among = among or self.running()
        for _ in deadline_loop(seconds, f"a leader among nodes {among} that all nodes name"):
            seen = {self.leader_through(n) for n in self.running()}
            if len(seen) == 1 and seen <= set(among):
                return seen.pop()

    def call_leader(self, node, action):
        """action(connection, db) on the leader, found through the node's address."""
        leader = self.leader_through(node)
        if leader == 0:
            fail(f"node {node} knows no leader")
        with wire.Node(self.addresses[leader]) as n:
            return action(n, n.open("kytext"))


def check_queries(cluster, log_rows, version):
    """The known answers through every running node, and writes: refused by
    a follower, made by the leader and seen through every node."""
    leader = cluster.agreed_leader()
    for node in cluster.running():
        def checks(n, db):
            where = f"through node {node} (leader {leader})"
            host_checks.run(CHECKS, lambda sql, params: n.query(db, sql, params),
                            lambda sql, params: n.execute(db, sql, params), where)
            if n.query(db, "SELECT ky_version()") != [(version,)]:
                fail(f"{where}: ky_version() is {n.query(db, 'SELECT ky_version()')}, not {version}")
            n.execute(db, "INSERT INTO log(leader, through) VALUES (?, ?)", [leader, node])
            return n.query(db, "SELECT count(*) FROM log")[0][0]
        count = cluster.call_leader(node, checks)
        log_rows += 1
        if count != log_rows:
            fail(f"through node {node}: {count} rows written, expected {log_rows}")
        if node != leader:
            with wire.Node(cluster.addresses[node]) as n:
                try:
                    n.execute(n.open("kytext"), "INSERT INTO log(leader, through) VALUES (0, 0)")
                except wire.Failure as e:
                    if e.message != "not leader":
                        fail(f"a write sent to follower {node} failed with {e}")
                else:
                    fail(f"follower {node} accepted a write")
    return leader, log_rows


def transfer(cluster, to, seconds=45):
    """Leadership moved to the node. A node just started may not have caught
    up when first asked (the leader then keeps its place, or another node
    wins the election), and a busy machine slows every round: the request is
    made again until all running nodes name it."""
    for _ in deadline_loop(seconds, f"leadership moved to node {to}"):
        leader = cluster.agreed_leader(seconds=20)
        if leader == to:
            return to
        try:
            with wire.Node(cluster.addresses[leader], timeout=5) as n:
                n.transfer(to)
        except (OSError, wire.Failure):
            pass  # leadership moved meanwhile, or the target is not ready yet
        try:
            return cluster.agreed_leader(among=[to], seconds=5)
        except AssertionError:
            continue


def run(host, workdir, version):
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    t0 = time.monotonic()

    # Registering kytext before the host has configured SQLite makes the
    # configuration fail.
    early = subprocess.run([host, "9", "127.0.0.1:1", os.path.join(workdir, "early"), "--register-first"],
                           capture_output=True, text=True, timeout=10)
    if early.returncode == 0 or "sqlite3_config: bad parameter or other API misuse" not in early.stderr:
        fail(f"registering before sqlite3_config: exit {early.returncode}, {early.stderr.strip()!r}")
    print("registering before the host's sqlite3_config: refused,", early.stderr.strip())

    cluster = Cluster(host, workdir)
    try:
        for node in (1, 2, 3):
            cluster.start(node)
        with wire.Node(cluster.addresses[1]) as n:
            for node in (2, 3):
                n.add(node, cluster.addresses[node])
                n.assign(node, wire.VOTER)
            members = n.cluster()
        if sorted((i, a, r) for i, a, r in members) != [(i, cluster.addresses[i], wire.VOTER) for i in (1, 2, 3)]:
            fail(f"the cluster is {members}")
        print(f"three voters on {', '.join(cluster.addresses.values())}")

        cluster.call_leader(1, lambda n, db: (
            host_checks.fill(CHECKS, lambda sql, params: n.execute(db, sql, params)),
            n.execute(db, "CREATE TABLE log(leader INTEGER, through INTEGER)")))

        rows = 0
        # Every node leads in turn, and answers through every address.
        for node in (1, 2, 3):
            leader = transfer(cluster, node)
            leader, rows = check_queries(cluster, rows, version)
            print(f"leader {leader}: the known answers through nodes {cluster.running()}")

        # The leader stops: the two others elect a new one between them.
        stopped = cluster.agreed_leader()
        rows_before = rows
        t_stop = time.monotonic()
        cluster.stop(stopped)
        leader = cluster.agreed_leader(seconds=20)
        print(f"leader {stopped} stopped: node {leader} leads after {time.monotonic() - t_stop:.2f} s")
        leader, rows = check_queries(cluster, rows, version)
        print(f"leader {leader}: the known answers through nodes {cluster.running()}")

        # Started again without kytext, the node takes its place, but once
        # it leads, what needs the collation fails loudly; SQLite's own
        # upper() answers in its place.
        cluster.start(stopped, "--without-kytext")
        transfer(cluster, stopped)
        def without(n, db):
            try:
                n.query(db, "SELECT name FROM t ORDER BY name")
            except wire.Failure as e:
                if e.message != "no such collation sequence: VE1200_NOCASE":
                    fail(f"node {stopped} without kytext: {e}")
            else:
                fail(f"node {stopped} without kytext sorted by VE1200_NOCASE")
            return n.query(db, "SELECT upper('Straße'), count(*) FROM log")[0]
        upper, count = cluster.call_leader(stopped, without)
        if (upper, count) != ("STRAßE", rows):
            fail(f"node {stopped} without kytext: {upper!r}, {count} rows of {rows}")
        print(f"node {stopped} without kytext, leading: no such collation sequence: VE1200_NOCASE;"
              f" upper('Straße') = {upper}; all {count} rows written, {rows - rows_before} of them while it was"
              " stopped, are there")

        # With kytext again, it answers as the others did.
        cluster.stop(stopped)
        cluster.agreed_leader(seconds=20)
        cluster.start(stopped)
        transfer(cluster, stopped)
        leader, rows = check_queries(cluster, rows, version)
        print(f"leader {leader}, started again with kytext: the known answers through nodes {cluster.running()}")
        for node in cluster.running():
            cluster.stop(node)
    finally:
        cluster.stop_all()
    print(f"ok: {rows} writes through the nodes' addresses, replicated; {time.monotonic() - t0:.1f} s")


def main():
    required = os.environ.get("KYTEXT_REQUIRE_HOSTS") == "1"
    if sys.argv[1] == "--missing":
        reason = sys.argv[2]
        if required:
            sys.exit(f"the dqlite host is required here (KYTEXT_REQUIRE_HOSTS=1), but {reason}")
        print(f"SKIPPED: {reason}")
        sys.exit(77)
    try:
        run(sys.argv[1], sys.argv[2], sys.argv[3])
    except (AssertionError, wire.Failure) as e:
        sys.exit(f"FAILED: {e}")


if __name__ == "__main__":
    main()
