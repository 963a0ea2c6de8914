#!/usr/bin/env python3
"""Opens a --report page of varnolt-cli in headless Chromium, as a reader would.

With two RIGHT files the page opens on their list. The check clicks the
first (highest percent) entry, which must show its two texts side by side,
then clicks a passage of the left text, which must scroll the right text to
the passage's counterpart and mark that; the page must log no error on the
way (a blocked inline style or script would). A screenshot of the texts
after the click is kept.

    report_e2e.py VARNOLT_CLI CHROMIUM SCREENSHOT.png

The browser is driven over the DevTools protocol on a pipe, so nothing here
listens on a port. Every wait polls the page until a deadline.
"""

import base64
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 20

FILLER = "Строка {} о погоде: утром шёл мелкий дождь, к обеду прояснилось.\n"
SHARED = ("Старый мельник жил у реки и каждое утро чинил колесо, "
          "пока соседи спорили о цене муки.\n")


class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 and 4."""

    def __init__(self, chromium, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        # In the child: first out of the way of 3 and 4, which either end may
        # hold, then onto them. The pipes' own descriptors close on exec.
        def wire_pipes():
            read, write = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(read, 3)
            os.dup2(write, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless=new", "--remote-debugging-pipe", "--no-sandbox",
             "--disable-gpu", "--no-first-run", "--window-size=1280,900",
             "--user-data-dir=" + profile, "about:blank"],
            close_fds=False, preexec_fn=wire_pipes, start_new_session=True,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        self.errors = []

    def close(self):
        # Chromium's helper processes share its process group, and may still
        # write to the profile after the browser itself is gone: the profile
        # can only be removed once none of them runs.
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        deadline = time.monotonic() + DEADLINE_SECONDS
        while self._group_runs() and time.monotonic() < deadline:
            time.sleep(0.05)

    def _group_runs(self):
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as f:
                    # The fields after the name, which ends in the last ')'.
                    fields = f.read().rsplit(")", 1)[1].split()
            except (OSError, IndexError):
                continue
            state, group = fields[0], int(fields[2])
            if group == self.process.pid and state != "Z":
                return True
        return False

    def _read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _note_event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.exceptionThrown":
            self.errors.append(params["exceptionDetails"].get("text", "exception"))
        elif method == "Runtime.consoleAPICalled" and params["type"] == "error":
            self.errors.append(json.dumps(params["args"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.errors.append(params["entry"]["text"])

    def call(self, method, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session and not method.startswith("Target."):
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]
            self._note_event(reply)

    def open(self, url):
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        for domain in ("Runtime", "Log", "Page"):
            self.call(domain + ".enable")
        self.call("Page.navigate", url=url)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, what):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}")

    def click(self, selector):
        box = self.evaluate(
            f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
            ".getClientRects()[0]; return [r.left + 2, r.top + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1],
                      button="left", clickCount=1)


def write_texts(work):
    left = os.path.join(work, "левый.html")
    near = os.path.join(work, "близкий.txt")
    far = os.path.join(work, "далёкий.txt")
    with open(left, "w", encoding="utf-8") as f:
        # Shown as its source, never rendered nor run; the shared passage
        # spans markup and an entity.
        f.write("<p>Вступление &amp; </script><img src=x onerror=alert(1)></p>\n<p>")
        f.write(SHARED.replace("мельник", "<b>мельник</b>").replace("жил ", "жил&nbsp;"))
        f.write("</p>\n")
    with open(near, "w", encoding="utf-8") as f:
        f.writelines(FILLER.format(i) for i in range(200))
        f.write(SHARED)
        f.writelines(FILLER.format(i) for i in range(200, 230))
    with open(far, "w", encoding="utf-8") as f:
        f.write("Совсем другой текст, в котором нет ничего общего с левым.\n")
    return left, near, far


def main():
    cli, chromium, screenshot = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        left, near, far = write_texts(work)
        report = os.path.join(work, "отчёт.html")
        subprocess.run([cli, "--report", report, left, far, near], check=True,
                       stdout=subprocess.DEVNULL)
        browser = Browser(chromium, os.path.join(work, "profile"))
        try:
            browser.open("file://" + report)
            # The blank page the tab opened with is complete too until the
            # report replaces it.
            browser.wait_for("location.protocol === 'file:' && document.readyState === 'complete'",
                             "the page to load")
            first = browser.evaluate("document.querySelector('.list a').textContent")
            assert first.endswith("близкий.txt"), f"first in the list: {first}"

            browser.click(".list a")
            section = "document.querySelector('.pair:target')"
            browser.wait_for(f"{section} && {section}.offsetHeight > 0", "the texts to show")
            right = f"{section}.querySelectorAll('.text')[1]"
            assert browser.evaluate(f"{right}.scrollTop") == 0

            browser.click(".pair:target .text mark")
            browser.wait_for(f"{right}.scrollTop > 0", "the right text to scroll")
            marked = browser.wait_for(
                "CSS.highlights.has('counterpart') && "
                "[...CSS.highlights.get('counterpart')][0].toString()",
                "the counterpart to be marked")
            assert SHARED.startswith(marked), f"marked: {marked!r}"
            visible = browser.evaluate(
                f"(() => {{ const r = [...CSS.highlights.get('counterpart')][0]"
                f".getBoundingClientRect(), c = {right}.getBoundingClientRect();"
                " return r.top >= c.top && r.bottom <= c.bottom; })()")
            assert visible, "the counterpart is outside the right text's view"

            os.makedirs(os.path.dirname(screenshot), exist_ok=True)
            with open(screenshot, "wb") as f:
                f.write(base64.b64decode(browser.call("Page.captureScreenshot")["data"]))
            browser.evaluate("0")  # collects the events that came meanwhile
            assert not browser.errors, f"the page logged errors: {browser.errors}"
        finally:
            browser.close()
    print("report page: loads cleanly, a passage click scrolls to its counterpart")


if __name__ == "__main__":
    main()
