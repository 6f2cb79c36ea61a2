"""The game's texts as the resource script holds them, by language, so that
the tests read a state's message as the game does (TEXTS["en"][ID["IDS_READY"]]
is b"READY"): each string table of resources/vardholm.rc under the LANGUAGE
before it, the strings in code page 1251 as LoadStringA gives them."""

import os
import re

from resource_ids import ID

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "vardholm.rc")
LANGUAGES = {"LANG_RUSSIAN": "ru", "LANG_ENGLISH": "en", "LANG_NEUTRAL": "neutral"}

_LITERAL = r'"(?:[^"]|"")*"'
_ENTRY = re.compile(r"^\s*(ID\w+)(?:\s*\+\s*(\d+))?((?:\s*(?://[^\n]*)?\s*%s)+)" % _LITERAL, re.M)


def _decode(literal):
    text = literal[1:-1].replace('""', '"')
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}[m.group(1)], text)


def read(path=SCRIPT):
    """{language: {id: bytes}}; a text the script writes once for every
    language (LANG_NEUTRAL) is under "neutral"."""
    with open(path, encoding="utf-8") as f:
        script = f.read()
    texts = {}
    language = None
    for part in re.split(r"^(LANGUAGE \w+, \w+|STRINGTABLE\s*\nBEGIN\n(?:.|\n)*?\nEND)$", script, flags=re.M):
        if part.startswith("LANGUAGE"):
            language = LANGUAGES[part.split()[1].rstrip(",")]
        elif part.startswith("STRINGTABLE"):
            for name, offset, literals in _ENTRY.findall(part):
                tokens = re.findall(r"(%s)|//[^\n]*" % _LITERAL, literals)
                value = "".join(_decode(l) for l in tokens if l)
                texts.setdefault(language, {})[ID[name] + int(offset or 0)] = value.encode("cp1251")
    return texts


def state_message(language, state):
    """The message of a state (0, Intro, to 6) in a language, as lines of
    bytes."""
    return TEXTS[language][ID["IDS_STATE_MESSAGE"] + state].split(b"\n")


TEXTS = read()
