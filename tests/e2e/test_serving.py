"""Serving, end to end: the program hosts on the 127.0.0.1 entry with rows
shared through its file list, and real clients (raw sockets, curl) fetch from
port 80. Every answer kind byte for byte, files of every size, credentials,
the connection limit, Host and Stop, and the request log."""

import datetime
import email.utils
import http.client
import random
import socket
import struct
import subprocess
import threading
import time

import pytest

from answers import (AUTHENTICATE, BASE_MTIME, DENIED_PAGE, MODIFIED, NOT_FOUND, NOT_MODIFIED,
                     OK, REDIRECT, UNAUTHORIZED, answer_date, expected_answer, file_status,
                     listing_page, listing_row, page_status, status_bytes)
from zant_harness import (HOSTBUTTON, LOGEDIT, MAIN, PASSEDIT, STOPBUTTON, USEREDIT, ZANT_EXE,
                          HttpConnection, http_raw, parse_response, poll)

pytestmark = pytest.mark.skipif(not ZANT_EXE.exists(), reason="build/win/zant.exe is not built")

BLOB = bytes(range(256)) * 64 + b"\r\n\x00\r\r\n\n\x1a\xff"
# Past the size the program reads in one go, and not a multiple of any piece size.
BIG = random.Random(1078).randbytes(3 * 1024 * 1024 + 12345)
# Around the size read in one go and the size of the pieces a larger file is sent in.
MIB = 1024 * 1024
EDGE_SIZES = [MIB - 1, MIB, MIB + 1, 2 * MIB, 2 * MIB + 1]

# Every file is dated BASE_MTIME, so that it is sent and listed as MODIFIED.
BASE_FILES = {
    "hello.txt": "Hello, world.\r\n",
    "empty.txt": b"",
    "secret.txt": "not shared",
    "blob.bin": BLOB,
    "big.dat": BIG,
    **{f"edge{size}.dat": BIG[:size] for size in EDGE_SIZES},
    "style.css": "a{}",
    "data.xml": "<a/>",
    "photo.JPEG": b"\xff\xd8\xff",
    "song.wav": b"RIFF",
    "tune.MP3": b"ID3",
    "archive.tar.gz": b"\x1f\x8b",
    "README": "read me",
    "notes.rc": "1 ICON",
    "read.me.1st": "first",
    "movie.qt": b"moov",
    "page.html": "<p>",
    "sheet.xls": b"\xd0\xcf",
    "pub/": None,
    "pub/a.txt": "a" * 100,
    "pub/b#1.txt": "b" * 1536,
    "pub/C.htm": "",
    "pub/unshared.txt": "not listed",
    "pub/Alpha/": None,
    "pub/zeta/": None,
    "pub/zeta/deep.txt": "too deep to be listed",
    "site/": None,
    "site/index.htm": "<h1>site</h1>",
    "site/other.txt": "other",
    "site2/": None,
    "site2/index.htm": "not shared, so the folder is listed",
    "site2/x.txt": "x",
    "hidden/": None,
    "hidden/h.txt": "in a folder that is not shared",
    "prot/": None,
    "prot/p.txt": "protected bytes",
    "locked/": None,
    "locked/x.txt": "only the folder row is ticked",
    "guarded-site/": None,
    "guarded-site/index.htm": "ticked index",
    "gone.txt": "deleted after the scan",
}
UNSHARED = ["\\secret.txt", "\\pub\\unshared.txt", "\\site2\\index.htm", "\\hidden\\",
            "\\hidden\\h.txt"]
PROTECTED = ["\\prot\\p.txt", "\\locked\\", "\\guarded-site\\index.htm"]
USER, PASSWORD = "webuser", "s3cret:pass"
CREDENTIAL = "d2VidXNlcjpzM2NyZXQ6cGFzcw=="  # Base64 of webuser:s3cret:pass
LIMIT = 10

# Folders first, then files, each in the list's order (letter case ignored).
PUB_PAGE = listing_page(
    listing_row("\\pub\\Alpha\\", "/pub/Alpha/"),
    listing_row("\\pub\\zeta\\", "/pub/zeta/"),
    listing_row("\\pub\\a.txt", "/pub/a.txt", ".1 KB", MODIFIED),
    listing_row("\\pub\\b#1.txt", "/pub/b%231.txt", "1.5 KB", MODIFIED),
    listing_row("\\pub\\C.htm", "/pub/C.htm", "0 KB", MODIFIED),
)
SITE2_PAGE = listing_page(listing_row("\\site2\\x.txt", "/site2/x.txt", "0 KB", MODIFIED))
LOCKED_PAGE = listing_page(listing_row("\\locked\\x.txt", "/locked/x.txt", "0 KB", MODIFIED))
EMPTY_PAGE = listing_page()


@pytest.fixture
def server(zant):
    """The module's program, hosting on 127.0.0.1 with its rows shared and its
    credentials typed in. Every test leaves all connection slots given back."""
    if not getattr(zant, "serving_ready", False):
        zant.share(unshared=UNSHARED, protected=PROTECTED)
        zant.set_credentials(USER, PASSWORD)
        assert zant.host(LIMIT) == "127.0.0.1"
        zant.serving_ready = True
    yield zant
    zant.wait_idle()


def get(path, method="GET", headers=()):
    """One request in one piece, as a browser sends it."""
    lines = [f"{method} {path} HTTP/1.1", "Host: 127.0.0.1", *headers]
    return http_raw("\r\n".join(lines) + "\r\n\r\n")


# ---------------------------------------------------------------------------
# Every answer kind, byte for byte

ANSWERS = [
    # id, method, path, extra header lines, status lines, content type, body
    ("file", "GET", "/hello.txt", [], file_status(15), "text/plain", b"Hello, world.\r\n"),
    ("file-other-case", "GET", "/HELLO.TXT", [], file_status(15), "text/plain",
     b"Hello, world.\r\n"),
    ("file-escaped", "GET", "/hell%6F.txt", [], file_status(15), "text/plain",
     b"Hello, world.\r\n"),
    ("head", "HEAD", "/hello.txt", [], file_status(15), "text/plain", b""),
    ("head-large-file", "HEAD", "/big.dat", [], file_status(len(BIG)), "application/octet-stream",
     b""),
    ("large-file-not-modified", "GET", "/big.dat", [f"If-Modified-Since: {MODIFIED}"],
     NOT_MODIFIED, "application/octet-stream", b""),
    ("empty-file", "GET", "/empty.txt", [], file_status(0), "text/plain", b""),
    ("not-found", "GET", "/missing.txt", [], NOT_FOUND, "text/plain", b""),
    ("not-shared", "GET", "/secret.txt", [], NOT_FOUND, "text/plain", b""),
    ("file-in-unshared-folder", "GET", "/hidden/h.txt", [], NOT_FOUND, "text/plain", b""),
    ("query-string", "GET", "/hello.txt?x=1", [], NOT_FOUND, "application/octet-stream", b""),
    ("unauthorized", "GET", "/prot/p.txt", [], UNAUTHORIZED, "text/plain", b""),
    ("wrong-credential", "GET", "/prot/p.txt", ["Authorization: Basic d2VidXNlcjp3cm9uZw=="],
     UNAUTHORIZED, "text/plain", b""),
    ("right-credential", "GET", "/prot/p.txt", [f"Authorization: Basic {CREDENTIAL}"],
     file_status(15), "text/plain", b"protected bytes"),
    ("protected-other-case", "GET", "/PROT/P.TXT", [], UNAUTHORIZED, "text/plain", b""),
    ("head-protected", "HEAD", "/prot/p.txt", [], UNAUTHORIZED, "text/plain", b""),
    # Only the ticks of the row looked up count: the folder's for its listing,
    # the file's (or the folder's index.htm's) for a file.
    ("protected-folder", "GET", "/locked/", [], UNAUTHORIZED, "text/html", b""),
    ("protected-folder-with-credential", "GET", "/locked/", [f"Authorization: Basic {CREDENTIAL}"],
     page_status(LOCKED_PAGE), "text/html", LOCKED_PAGE),
    ("file-in-protected-folder", "GET", "/locked/x.txt", [], file_status(29), "text/plain",
     b"only the folder row is ticked"),
    ("protected-index", "GET", "/guarded-site/", [], UNAUTHORIZED, "text/html", b""),
    ("protected-index-with-credential", "GET", "/guarded-site/",
     [f"Authorization: Basic {CREDENTIAL}"], file_status(12), "text/html", b"ticked index"),
    ("favicon-query", "GET", "/favicon.ico?x=1", [], NOT_FOUND, "application/octet-stream", b""),
    ("favicon-head", "HEAD", "/favicon.ico", [], NOT_FOUND, "image/x-icon", b""),
    # The built-in icon answers only the exact request text.
    ("favicon-other-case", "GET", "/FAVICON.ICO", [], NOT_FOUND, "image/x-icon", b""),
    ("favicon-two-spaces", "GET ", "/favicon.ico", [], NOT_FOUND, "image/x-icon", b""),
    ("listing", "GET", "/pub/", [], page_status(PUB_PAGE), "text/html", PUB_PAGE),
    ("listing-head", "HEAD", "/pub/", [], page_status(PUB_PAGE), "text/html", b""),
    ("listing-other-case", "GET", "/PUB/", [], page_status(EMPTY_PAGE), "text/html", EMPTY_PAGE),
    ("listing-empty-folder", "GET", "/pub/Alpha/", [], page_status(EMPTY_PAGE), "text/html",
     EMPTY_PAGE),
    ("listing-unshared-index", "GET", "/site2/", [], page_status(SITE2_PAGE), "text/html",
     SITE2_PAGE),
    ("denied-unshared-folder", "GET", "/hidden/", [], page_status(DENIED_PAGE), "text/html",
     DENIED_PAGE),
    ("denied-missing-folder", "GET", "/nothing/here/", [], page_status(DENIED_PAGE),
     "text/html", DENIED_PAGE),
    ("denied-head", "HEAD", "/hidden/", [], page_status(DENIED_PAGE), "text/html", b""),
    ("index", "GET", "/site/", [], file_status(13), "text/html", b"<h1>site</h1>"),
    ("index-head", "HEAD", "/site/", [], file_status(13), "text/html", b""),
    ("post", "POST", "/hello.txt", ["Content-Length: 0"], REDIRECT, "application/octet-stream",
     b""),
    ("lower-case-get", "get", "/hello.txt", [], REDIRECT, "application/octet-stream", b""),
    ("method-that-starts-with-get", "GETS", "/hello.txt", [], REDIRECT, "text/plain", b""),
]


@pytest.mark.parametrize("method, path, headers, status, content_type, body",
                         [a[1:] for a in ANSWERS], ids=[a[0] for a in ANSWERS])
def test_answer_bytes(server, method, path, headers, status, content_type, body):
    raw = get(path, method, headers)
    assert raw == expected_answer(raw, status, content_type, body)


def test_the_built_in_favicon_is_a_two_image_icon_file(server):
    raw = get("/favicon.ico")
    icon = raw.partition(b"\r\n\r\n")[2]
    assert raw == expected_answer(raw, page_status(icon), "image/x-icon", icon)
    assert len(icon) == 1078
    reserved, kind, count = struct.unpack_from("<HHH", icon, 0)
    assert (reserved, kind, count) == (0, 1, 2)
    sizes = []
    end = 6 + 16 * count
    for n in range(count):
        width, height, colours, zero, _planes, _bits, length, offset = struct.unpack_from(
            "<BBBBHHII", icon, 6 + 16 * n)
        assert (colours, zero) == (16, 0)
        assert offset == end, "images follow the directory and each other without gaps"
        header_size, dib_width, dib_height, planes, bits = struct.unpack_from("<IiiHH", icon,
                                                                              offset)
        assert (header_size, dib_width, dib_height, planes, bits) == (40, width, 2 * height, 1, 4)
        colour_rows = (width * 4 + 31) // 32 * 4 * height
        mask_rows = (width + 31) // 32 * 4 * height
        assert length == 40 + 16 * 4 + colour_rows + mask_rows
        sizes.append((width, height))
        end = offset + length
    assert sizes == [(32, 32), (16, 16)]
    assert end == len(icon)


@pytest.mark.parametrize("sent, status, body", [
    (MODIFIED, NOT_MODIFIED, b""),
    (MODIFIED.replace("07 GMT", "08 GMT"), file_status(15), b"Hello, world.\r\n"),
    (MODIFIED.replace("Thu", "thu"), file_status(15), b"Hello, world.\r\n"),
    (MODIFIED + " ", NOT_MODIFIED, b""),  # trailing spaces are not part of it
    ("", file_status(15), b"Hello, world.\r\n"),
], ids=["equal", "one-second-later", "one-letter-in-other-case", "trailing-space", "empty"])
def test_if_modified_since_must_equal_the_last_modified_text(server, sent, status, body):
    raw = get("/hello.txt", headers=[f"If-Modified-Since: {sent}"])
    assert raw == expected_answer(raw, status, "text/plain", body)


@pytest.mark.parametrize("line", [
    f"if-modified-since: {MODIFIED}",  # the header name is matched in its own letter case
    f"If-Modified-Since:{MODIFIED}",  # the character after the colon is skipped whatever it is
], ids=["lower-case-name", "no-space-after-colon"])
def test_if_modified_since_not_recognised_sends_the_file(server, line):
    raw = get("/hello.txt", headers=[line])
    assert raw == expected_answer(raw, file_status(15), "text/plain", b"Hello, world.\r\n")


def test_a_304_date_taken_from_an_answer_is_accepted_again(server):
    first = get("/hello.txt")
    last_modified = dict(parse_response(first)[1])["LAST-MODIFIED"]
    again = get("/hello.txt", headers=[f"If-Modified-Since: {last_modified}"])
    assert again.startswith(status_bytes(NOT_MODIFIED))


def assert_is_now(date):
    assert len(date) == 29
    sent = email.utils.parsedate_to_datetime(date)
    now = datetime.datetime.now(datetime.timezone.utc)
    # A wrong zone or daylight correction is off by half or whole hours.
    assert abs((sent - now).total_seconds()) < 15 * 60, f"{date} is not now ({now:%c} UTC)"


def test_date_header_is_the_current_time_in_gmt(server):
    assert_is_now(answer_date(get("/hello.txt")))


def test_a_file_deleted_after_the_scan_gives_404_and_stays_deleted(server):
    gone = server.base / "gone.txt"
    gone.unlink(missing_ok=True)
    raw = get("/gone.txt")
    assert raw == expected_answer(raw, NOT_FOUND, "text/plain")
    assert not gone.exists()


@pytest.mark.parametrize("name, content_type", [
    ("style.css", "text/css"),
    ("data.xml", "text/xml"),
    ("photo.JPEG", "image/jpeg"),
    ("song.wav", "audio/basic"),
    ("tune.MP3", "audio/mpeg"),
    ("archive.tar.gz", "application/octet-stream"),
    ("README", "application/octet-stream"),
    ("notes.rc", "text/plain"),
    ("read.me.1st", "text/plain"),
    ("movie.qt", "video/quicktime"),
    ("page.html", "text/html"),
    ("sheet.xls", "application/vnd.ms-excel"),
    ("missing.gif", "image/gif"),
])
def test_content_type_follows_the_extension(server, name, content_type):
    status, headers, _ = parse_response(get(f"/{name}"))
    assert status == (404 if name.startswith("missing") else 200)
    assert dict(headers)["CONTENT-TYPE"] == content_type


def curl(*args, timeout=60):
    done = subprocess.run(["curl", "--silent", "--show-error", "--max-time", str(timeout), *args],
                          capture_output=True, timeout=timeout + 30)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout


def test_binary_file_arrives_byte_exact_through_curl(server, tmp_path):
    out = tmp_path / "blob.bin"
    kind = curl("-o", str(out), "-w", "%{http_code} %{content_type}", "http://127.0.0.1/blob.bin")
    assert kind == b"200 application/octet-stream"
    assert out.read_bytes() == BLOB


def test_a_file_of_a_few_mib_arrives_whole(server, tmp_path):
    raw = http_raw(b"GET /big.dat HTTP/1.1\r\n\r\n", timeout=120)
    assert raw == expected_answer(raw, file_status(len(BIG)), "application/octet-stream", BIG)
    out = tmp_path / "big.dat"
    curl("-o", str(out), "http://127.0.0.1/big.dat")
    assert out.read_bytes() == BIG


@pytest.mark.parametrize("size", EDGE_SIZES)
def test_files_around_the_piece_size_arrive_whole(server, size):
    raw = http_raw(f"GET /edge{size}.dat HTTP/1.1\r\n\r\n", timeout=120)
    assert raw == expected_answer(raw, file_status(size), "application/octet-stream", BIG[:size])


def test_an_http11_client_sends_four_requests_on_one_connection_object(server):
    # Told that each connection closes after its answer, the client opens a
    # new one for the next request instead of losing it.
    connection = http.client.HTTPConnection("127.0.0.1", 80, timeout=30)
    try:
        for path, body in (("/hello.txt", b"Hello, world.\r\n"), ("/pub/a.txt", b"a" * 100),
                           ("/hello.txt", b"Hello, world.\r\n"), ("/empty.txt", b"")):
            connection.request("GET", path)
            response = connection.getresponse()
            assert (response.status, response.read()) == (200, body), path
            assert response.getheader("Connection") == "close"
    finally:
        connection.close()


def test_wget_mirrors_a_shared_tree_whole(server, tmp_path):
    done = subprocess.run(["wget", "--recursive", "--no-parent", "--tries=1", "--no-verbose",
                           "--directory-prefix", str(tmp_path), "http://127.0.0.1/pub/"],
                          capture_output=True, timeout=300)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    mirror = tmp_path / "127.0.0.1" / "pub"
    files = {str(p.relative_to(mirror)).replace("\\", "/"): p.read_bytes()
             for p in mirror.rglob("*") if p.is_file() and p.name != "index.html"}
    expected = {name[len("pub/"):]: content.encode() for name, content in BASE_FILES.items()
                if name.startswith("pub/") and content is not None and name != "pub/unshared.txt"}
    assert files == expected
    assert (mirror / "index.html").read_bytes() == PUB_PAGE


def test_curl_with_a_raw_utf8_path_gets_a_file_named_outside_ascii(start_zant, tmp_path):
    run = start_zant(files={"Übersicht.txt": "overview", "docs/café au lait.txt": "coffee"})
    run.share()
    run.host(LIMIT)
    for url, content in (("/Übersicht.txt", b"overview"), ("/docs/café%20au%20lait.txt", b"coffee"),
                         ("/%C3%9Cbersicht.txt", b"overview"), ("/übersicht.TXT", b"overview")):
        out = tmp_path / "out.bin"
        done = subprocess.run(["curl", "--silent", "--show-error", "--max-time", "30", "-o",
                               str(out), "-w", "%{http_code}", "http://127.0.0.1" + url],
                              capture_output=True, timeout=60)
        assert (done.returncode, done.stdout, out.read_bytes()) == (0, b"200", content), url


def test_twins_that_differ_only_in_letter_case_never_give_each_other_away(start_zant, ctl):
    run = start_zant(files={"readme.txt": "open twin", "README.TXT": "UNSHARED TWIN",
                            "notes.txt": "open twin", "NOTES.TXT": "PROTECTED TWIN"})
    # The lookup takes the first row of a name in the list's order: the twin
    # listed second is the one left unshared, or ticked, so that a request in
    # its spelling finds the other row.
    listed = [r["texts"][0] for r in run.rows()]
    second = {name: max(f"\\{name.lower()}", f"\\{name.upper()}", key=listed.index)
              for name in ("readme.txt", "notes.txt")}
    run.share(unshared=[second["readme.txt"]], protected=[second["notes.txt"]])
    ctl.settext(run.c(USEREDIT), "user")
    ctl.settext(run.c(PASSEDIT), "pass")
    run.host(LIMIT)
    for name in ("readme.txt", "notes.txt"):
        for spelling in (name, name.upper(), name.capitalize()):
            status, _, body = parse_response(get("/" + spelling))
            assert (status, body) in ((200, b"open twin"), (404, b"")), spelling


def test_curl_with_the_typed_credentials_gets_the_protected_file(server):
    url = "http://127.0.0.1/prot/p.txt"
    assert curl("-u", f"{USER}:{PASSWORD}", url) == b"protected bytes"
    assert curl("-o", "/dev/null", "-w", "%{http_code}", url) == b"401"
    assert curl("-u", f"{USER}:wrong", "-o", "/dev/null", "-w", "%{http_code}", url) == b"401"
    head = curl("-D", "-", "-o", "/dev/null", url)
    assert f"\r\n{AUTHENTICATE}\r\n".encode() in head


def test_a_burst_above_the_limit_is_served_in_turn(server):
    # Twice the limit at once: the rest wait in the listen queue (or retry
    # their connection) until slots come free.
    names = ["/hello.txt", "/pub/a.txt", "/site/", "/empty.txt"]
    answers = {}

    def fetch(n):
        answers[n] = http_raw(f"GET {names[n % 4]} HTTP/1.1\r\n\r\n", timeout=60)

    threads = [threading.Thread(target=fetch, args=(n,)) for n in range(2 * LIMIT)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(120)
    bodies = [b"Hello, world.\r\n", b"a" * 100, b"<h1>site</h1>", b""]
    for n in range(2 * LIMIT):
        assert answers.get(n, b"").startswith(status_bytes(OK)), f"client {n}"
        assert answers[n].partition(b"\r\n\r\n")[2] == bodies[n % 4]


# ---------------------------------------------------------------------------
# The request log


def test_each_request_leaves_one_entry_in_weblog_txt(server, ctl):
    marks = [f"log-{time.monotonic_ns()}-{n}" for n in range(3)]
    expected = []
    for mark in marks:
        raw = get("/hello.txt", headers=[f"X-Mark: {mark}"])
        expected.append((f"[127.0.0.1] {answer_date(raw)}\r\nCommand- GET \\hello.txt\r\n"
                         f"GET /hello.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Mark: {mark}\r\n"
                         "\r\n\r\n").encode("latin-1"))
    log = server.log_file()
    positions = []
    for entry in expected:
        assert log.count(entry) == 1, f"entry not found once in WebLog.txt: {entry!r}"
        positions.append(log.index(entry))
    assert positions == sorted(positions)
    # The log window shows the same text, newest last.
    poll(lambda: ctl.text(server.c(LOGEDIT)).encode("latin-1").endswith(expected[-1]), 10,
         what="the last entry at the end of the log window")


def test_entry_of_a_redirected_request_has_an_empty_command(server):
    mark = f"post-{time.monotonic_ns()}"
    raw = get("/hello.txt", "POST", ["Content-Length: 0", f"X-Mark: {mark}"])
    assert parse_response(raw)[0] == 302
    entry = (f"[127.0.0.1] {answer_date(raw)}\r\nCommand- \r\nPOST /hello.txt HTTP/1.1\r\n"
             f"Host: 127.0.0.1\r\nContent-Length: 0\r\nX-Mark: {mark}\r\n\r\n\r\n")
    assert server.log_file().count(entry.encode("latin-1")) == 1


@pytest.mark.slow
def test_a_client_that_sends_nothing_gets_the_redirect_after_the_time_out(server):
    with HttpConnection() as idle:
        opened = time.monotonic()
        raw = idle.read_all(timeout=150)
        waited = time.monotonic() - opened
    assert raw == expected_answer(raw, REDIRECT, "application/octet-stream")
    # Answered because the wait ran out, not at once (a generous lower bound).
    assert waited > 45, f"answered after {waited:.0f} s, before the time-out"
    entry = f"[127.0.0.1] {answer_date(raw)}\r\nCommand- \r\n\r\n\r\n".encode("latin-1")
    assert entry in server.log_file()


# ---------------------------------------------------------------------------
# Runs of their own: zones, files of their own, credentials changed


@pytest.mark.parametrize("zone", ["America/New_York", "Asia/Kolkata", "Australia/Sydney"])
def test_dates_are_gmt_whatever_the_local_zone(start_zant, zone):
    run = start_zant(files={"a.txt": "A", "d/": None, "d/b.txt": "B"}, mtime=BASE_MTIME,
                     env={"TZ": zone})
    run.share()
    run.host(2)
    raw = http_raw(b"GET /a.txt HTTP/1.1\r\n\r\n")
    assert raw == expected_answer(raw, file_status(1), "text/plain", b"A")
    assert_is_now(answer_date(raw))
    page = http_raw(b"GET /d/ HTTP/1.1\r\n\r\n").partition(b"\r\n\r\n")[2]
    assert page == listing_page(listing_row("\\d\\b.txt", "/d/b.txt", "0 KB", MODIFIED))
    # The root: its folder first, then its file.
    page = http_raw(b"GET / HTTP/1.1\r\n\r\n").partition(b"\r\n\r\n")[2]
    assert page == listing_page(listing_row("\\d\\", "/d/"),
                                listing_row("\\a.txt", "/a.txt", "0 KB", MODIFIED))
    run.wait_idle()


@pytest.mark.parametrize("share_it", [True, False], ids=["shared", "not-shared"])
def test_a_favicon_file_is_served_only_from_its_shared_row(start_zant, share_it):
    run = start_zant(files={"favicon.ico": b"OWN ICON"}, mtime=BASE_MTIME)
    run.share(unshared=[] if share_it else ["\\favicon.ico"])
    run.host(2)
    raw = http_raw(b"GET /favicon.ico HTTP/1.1\r\n\r\n")
    if share_it:
        assert raw == expected_answer(raw, file_status(8), "image/x-icon", b"OWN ICON")
    else:
        icon = raw.partition(b"\r\n\r\n")[2]
        assert len(icon) == 1078
        assert raw == expected_answer(raw, page_status(icon), "image/x-icon", icon)
    run.wait_idle()


def test_a_credential_changed_while_hosting_applies_to_the_next_request(start_zant):
    run = start_zant(files={"p.txt": "guarded"})
    run.share(protected=["\\p.txt"])
    run.set_credentials("ann", "one")
    run.host(5)
    url = "http://127.0.0.1/p.txt"

    def code(*args):
        return curl(*args, "-o", "/dev/null", "-w", "%{http_code}", url)

    assert code("-u", "ann:one") == b"200"
    run.set_credentials("ann", "two")
    assert code("-u", "ann:one") == b"401"
    assert code("-u", "ann:two") == b"200"
    run.set_credentials("", "")
    # With both boxes empty a request without credentials is let through, but
    # one that sends any credential no longer matches.
    assert code() == b"200"
    assert code("-u", "ann:two") == b"401"
    run.set_credentials("", "pw")
    assert code("-u", ":pw") == b"200"
    assert code() == b"401"
    run.wait_idle()


# ---------------------------------------------------------------------------
# The connection limit


def test_with_the_slider_at_zero_nothing_is_answered_until_it_moves(start_zant):
    run = start_zant(files={"a.txt": "A"})
    run.share()
    assert run.host(0) == "127.0.0.1"
    assert run.status() == ("\tOffline", "\t0000 of 0000 Connections")
    with HttpConnection() as waiting:
        waiting.send(b"GET /a.txt HTTP/1.1\r\n\r\n")
        assert not waiting.poll_answer(3.0), "answered although no connection is allowed"
        assert run.status() == ("\tOffline", "\t0000 of 0000 Connections")
        run.set_limit(1)
        raw = waiting.read_all(30)
    assert raw.startswith(status_bytes(OK)) and raw.endswith(b"\r\n\r\nA")
    assert run.wait_idle() == "\t0000 of 0001 Connections"
    assert run.status()[0] == "\tOnline"


def test_with_the_slider_at_one_a_second_connection_waits_for_the_first(start_zant):
    run = start_zant(files={"a.txt": "A", "b.txt": "B"})
    run.share()
    run.host(1)
    with HttpConnection() as first, HttpConnection() as second:
        first.send(b"GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1")  # held open: no end of header
        run.wait_counter(1)
        assert run.status() == ("\tOffline", "\t0001 of 0001 Connections")
        second.send(b"GET /b.txt HTTP/1.1\r\n\r\n")
        assert not second.poll_answer(3.0), "the second connection was served beside the first"
        assert not first.poll_answer(0.0)
        first.send(b"\r\n\r\n")
        assert first.read_all(30).endswith(b"\r\n\r\nA")
        assert second.read_all(30).endswith(b"\r\n\r\nB")
    run.wait_idle()


def test_with_the_slider_at_one_a_client_that_keeps_its_socket_holds_no_slot(start_zant):
    run = start_zant(files={"a.txt": "A", "b.txt": "B"})
    run.share()
    run.host(1)
    with HttpConnection() as pooled, HttpConnection() as second:
        # A connection pool reads its whole answer and keeps the socket open.
        pooled.send(b"GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        poll(lambda: pooled.poll_answer(0.1) and pooled.received.endswith(b"\r\n\r\nA"), 30,
             what="the first answer")
        second.send(b"GET /b.txt HTTP/1.1\r\n\r\n")
        assert second.read_all(30).endswith(b"\r\n\r\nB")
        # The second was served while the server still read what the first
        # might send before closing it: bytes it sends now are read and
        # dropped, not answered with a reset as by a closed socket (which the
        # send after them would meet).
        pooled.send(b"GET /a.txt HTTP/1.1\r\n")
        time.sleep(0.2)
        pooled.send(b"Host: 127.0.0.1\r\n")
    run.wait_idle()


def test_a_file_being_sent_may_still_be_deleted_by_its_owner(start_zant):
    run = start_zant(files={"big.bin": random.Random(8).randbytes(32 << 20)})
    run.share()
    run.host(1)
    with socket.create_connection(("127.0.0.1", 80), timeout=30) as reader:
        reader.sendall(b"GET /big.bin HTTP/1.1\r\n\r\n")
        # The answer has begun and the client reads no more of it: the file is
        # held open until the rest can be sent.
        assert reader.recv(1) == b"H"
        for command in (["ren", "big.bin", "renamed.bin"], ["del", "renamed.bin"]):
            subprocess.run(["wine", "cmd", "/c", *command], cwd=run.base, env=run.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        names = {p.name for p in run.base.iterdir()}
        assert "renamed.bin" in names and "big.bin" not in names
    run.wait_idle(90)
    # The system removes a deleted file once the last program has let go of it.
    poll(lambda: not (run.base / "renamed.bin").exists(), 30, what="the file to be deleted")


def test_lowering_the_slider_below_the_count_ends_no_connection(start_zant):
    run = start_zant(files={"a.txt": "A"})
    run.share()
    run.host(2)
    with HttpConnection() as one, HttpConnection() as two, HttpConnection() as three:
        for held in (one, two):
            held.send(b"GET /a.txt HTTP/1.1\r\nHost: 127")
        run.wait_counter(2)
        run.set_limit(1)
        assert run.status() == ("\tOffline", "\t0002 of 0001 Connections")
        three.send(b"GET /a.txt HTTP/1.1\r\n\r\n")
        one.send(b".0.0.1\r\n\r\n")
        assert one.read_all(30).endswith(b"\r\n\r\nA")
        # One connection is still counted, which is the limit: the third waits.
        run.wait_counter(1)
        assert not three.poll_answer(2.0)
        two.send(b".0.0.1\r\n\r\n")
        assert two.read_all(30).endswith(b"\r\n\r\nA")
        assert three.read_all(30).endswith(b"\r\n\r\nA")
    assert run.wait_idle() == "\t0000 of 0001 Connections"


# ---------------------------------------------------------------------------
# Host and Stop


def test_port_80_already_taken_gives_server_error_and_stays_offline(fresh_zant, ctl):
    run = fresh_zant
    with socket.socket() as other:
        # Connections of earlier tests may still linger on the port.
        other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        other.bind(("127.0.0.1", 80))
        other.listen(1)
        run.set_limit(1)
        clicked = ctl.click(run.c(HOSTBUTTON))
        assert not clicked["done"]
        box = ctl.wait_msgbox(pid=run.pid)
        assert (box["title"], box["text"]) == ("Server Error", "Could Not Create Server.")
        assert [b["text"] for b in box["buttons"]] == ["OK"]
        ctl.msgboxclose(1, run.pid)
        assert ctl.text(MAIN) == "ZANT"
        assert ctl.enabled(run.c(HOSTBUTTON)) and not ctl.enabled(run.c(STOPBUTTON))
        assert run.status()[0] == "\tOffline"
    # Once the port is free again, Host works.
    assert run.host() == "127.0.0.1"


def test_host_stop_and_host_again(start_zant, ctl):
    run = start_zant(files={"a.txt": "A"})
    run.share()
    assert run.host(3) == "127.0.0.1"
    assert ctl.text(MAIN) == "ZANT - 127.0.0.1"
    assert not ctl.enabled(run.c(HOSTBUTTON)) and ctl.enabled(run.c(STOPBUTTON))
    assert run.status() == ("\tOnline", "\t0000 of 0003 Connections")
    assert http_raw(b"GET /a.txt HTTP/1.1\r\n\r\n").endswith(b"\r\n\r\nA")
    run.wait_idle()
    run.stop_hosting()
    assert ctl.text(MAIN) == "ZANT"
    assert ctl.enabled(run.c(HOSTBUTTON)) and not ctl.enabled(run.c(STOPBUTTON))
    assert run.status() == ("\tOffline", "\t0000 of 0003 Connections")
    with pytest.raises(ConnectionRefusedError):
        http_raw(b"GET /a.txt HTTP/1.1\r\n\r\n")
    assert run.host() == "127.0.0.1"
    assert http_raw(b"GET /a.txt HTTP/1.1\r\n\r\n").endswith(b"\r\n\r\nA")
    run.wait_idle()


def test_stop_lets_a_request_in_progress_complete(start_zant, ctl):
    run = start_zant(files={"a.txt": "A"}, mtime=BASE_MTIME)
    run.share()
    run.host(2)
    with HttpConnection() as held:
        # A line that ends with a receive is joined to the next one: the
        # request is cut inside a line.
        held.send(b"GET /a.txt HTTP/1.1\r\nHost: 127")
        run.wait_counter(1)
        run.stop_hosting()
        held.send(b".0.0.1\r\n\r\n")
        raw = held.read_all(30)
    assert raw == expected_answer(raw, file_status(1), "text/plain", b"A")
    assert run.wait_idle() == "\t0000 of 0002 Connections"
    assert run.status()[0] == "\tOffline"


def test_stop_drops_a_connection_still_waiting_for_a_slot(start_zant):
    run = start_zant(files={"a.txt": "A"})
    run.share()
    run.host(1)
    with HttpConnection() as served, HttpConnection() as waiting:
        served.send(b"GET /a.txt HTTP/1.1\r\nHost: 127")
        run.wait_counter(1)
        waiting.send(b"GET /a.txt HTTP/1.1\r\n\r\n")
        assert not waiting.poll_answer(1.0)
        run.stop_hosting()
        served.send(b".0.0.1\r\n\r\n")
        assert served.read_all(30).endswith(b"\r\n\r\nA")
        # The waiting connection was never accepted: it ends without an answer.
        try:
            assert waiting.read_all(30) == b""
        except ConnectionResetError:
            pass
    assert run.wait_idle() == "\t0000 of 0001 Connections"
    # The counter goes on from there with a new listener.
    run.host()
    assert http_raw(b"GET /a.txt HTTP/1.1\r\n\r\n").endswith(b"\r\n\r\nA")
    assert run.wait_idle() == "\t0000 of 0001 Connections"


# A run's whole log: the requests, the command each one is logged as.
LOGGED = [
    (b"GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "GET \\a.txt"),
    (b"HEAD /a.txt HTTP/1.0\r\n\r\n", "HEAD \\a.txt"),
    (b"GET /missing%20file.txt HTTP/1.1\r\nUser-Agent: test\r\n\r\n", "GET \\missing file.txt"),
    (b"POST /a.txt HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", ""),
    (b"GET /d/ HTTP/1.1\r\n\r\n", "GET \\d\\"),
    (b"GET /x/ HTTP/1.1\r\nIf-Modified-Since: never\r\n\r\n", "GET \\x\\"),
    (b"get / HTTP/1.0\r\n\r\n", ""),
    (b"GET /a.txt HTTP/1.1\nBare: lf\n\n", "GET \\a.txt"),
]


def test_the_log_holds_one_entry_per_connection_and_nothing_else(start_zant, ctl):
    run = start_zant(files={"a.txt": "A", "d/": None})
    run.share()
    run.host(3)
    expected = b""
    for sent, command in LOGGED:
        raw = http_raw(sent)
        # The lines as the server takes them: CR dropped, each ended by CR LF,
        # up to the empty line; a body is never read.
        lines = sent.replace(b"\r", b"").split(b"\n\n")[0].split(b"\n") + [b""]
        expected += (f"[127.0.0.1] {answer_date(raw)}\r\nCommand- {command}\r\n".encode()
                     + b"".join(line + b"\r\n" for line in lines) + b"\r\n")
    run.wait_idle()
    assert run.log_file() == expected
    assert ctl.text(run.c(LOGEDIT)).encode("latin-1") == expected
