"""A real browser (headless Chromium) against the program: a shared folder's
listing, a link to a text file, a binary download, a protected file."""

import os
import time

import pytest

import webdriver
from answers import CHALLENGE, LISTING_TITLE
from zant_harness import (CONNSLIDER, FILELIST, HOSTBUTTON, PASSEDIT, STATUSBAR, USEREDIT, poll)

pytestmark = pytest.mark.skipif(not webdriver.available(), reason="chromium is not installed")

BINARY = bytes(range(256)) * 800 + os.urandom(3000)
FILES = {
    "docs/readme.txt": "Plain text, served as text/plain.\r\n",
    "docs/data.bin": BINARY,
    "docs/a#b.txt": "hash in the name",
    "docs/pct%41.txt": "a percent sign and two hex digits in the name",
    "docs/café.txt": "a letter outside ASCII",
    "docs/naïve résumé.txt": "letters outside ASCII and a space",
    "secret/s.txt": "for the password holder only",
}


@pytest.fixture
def hosting(start_zant, ctl):
    run = start_zant(FILES)
    ctl.lvset(run.c(FILELIST), -1, "selected")
    rows = ctl.lvrows(run.c(FILELIST))
    secret = next(row["index"] for row in rows if row["texts"][0] == "\\secret\\s.txt")
    ctl.lvset(run.c(FILELIST), secret, "checked")
    ctl.settext(run.c(USEREDIT), "reader")
    ctl.settext(run.c(PASSEDIT), "open sesame")
    ctl.tbsetpos(run.c(CONNSLIDER), 20)
    ctl.click(run.c(HOSTBUTTON))
    poll(lambda: ctl.sbtext(run.c(STATUSBAR), 2) == "\tOnline", 10, what="hosting")
    return run


@pytest.fixture
def browser(tmp_path):
    downloads = tmp_path / "downloads"
    downloads.mkdir()
    b = webdriver.Browser(downloads)
    yield b
    b.quit()


def test_listing_link_download_and_protected_file(hosting, browser, tmp_path):
    browser.get("http://127.0.0.1/docs/")
    page = browser.source()
    assert LISTING_TITLE in browser.script("return document.title;")
    names = browser.script(
        "return Array.from(document.querySelectorAll('a')).map(a => a.getAttribute('href'));")
    assert sorted(names) == ["/docs/a%23b.txt", "/docs/caf%C3%A9.txt", "/docs/data.bin",
                             "/docs/na%C3%AFve r%C3%A9sum%C3%A9.txt", "/docs/pct%2541.txt",
                             "/docs/readme.txt"]
    assert "\\docs\\readme.txt" in page

    # Every link leads to its own row, whatever its name holds. (Found by
    # target: how the names themselves look depends on the text encoding that
    # the browser takes the page to be in.)
    for href, name in (("/docs/a%23b.txt", "a#b.txt"), ("/docs/pct%2541.txt", "pct%41.txt"),
                       ("/docs/caf%C3%A9.txt", "café.txt"),
                       ("/docs/na%C3%AFve r%C3%A9sum%C3%A9.txt", "naïve résumé.txt")):
        browser.get("http://127.0.0.1/docs/")
        browser.script(f"document.querySelector('a[href=\"{href}\"]').click();")
        poll(lambda: not browser.url().endswith("/docs/"), 20, what=f"the link to {name}")
        assert browser.script("return document.body.innerText;").strip() == FILES["docs/" + name]
    browser.get("http://127.0.0.1/docs/")

    # Following a link shows the text file itself.
    browser.click(browser.find_link("\\docs\\readme.txt"))
    poll(lambda: browser.url().endswith("/docs/readme.txt"), 20, what="the link to be followed")
    shown = browser.script("return document.body.innerText;")
    assert shown.rstrip("\n") == FILES["docs/readme.txt"].replace("\r\n", "\n").rstrip("\n")
    assert browser.script("return document.contentType;") == "text/plain"

    # A file of an unknown type is downloaded, byte for byte.
    browser.get("http://127.0.0.1/docs/")
    browser.click(browser.find_link("\\docs\\data.bin"))
    target = tmp_path / "downloads" / "data.bin"
    poll(lambda: target.exists() and target.stat().st_size == len(BINARY), 30,
         what="the download")
    assert target.read_bytes() == BINARY

    # The protected file asks for credentials, and is served with them. Wrong
    # credentials given to the request itself show no prompt: the 401 reaches the page.
    status = browser.async_script(
        "const done = arguments[arguments.length - 1];"
        "const x = new XMLHttpRequest(); x.open('GET', '/secret/s.txt', true, 'reader', 'wrong');"
        "x.onloadend = () => done(x.status + ' ' + x.getResponseHeader('WWW-Authenticate'));"
        "x.send();")
    assert status == f"401 {CHALLENGE}"
    browser.get("http://reader:open%20sesame@127.0.0.1/secret/s.txt")
    assert browser.script("return document.body.innerText;") == FILES["secret/s.txt"]
