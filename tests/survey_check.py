"""bsqsurvey --json's documents, read with Python's json.

survey_check.py schema SCHEMA REPORT
    checks REPORT against SCHEMA (python3-jsonschema) and prints how many
    files it read and the rule found for byte 36 of the parameter block.
survey_check.py sum WHOLE PART...
    checks that each count of WHOLE is the sum of the PARTs' counts: the
    files, each position's values, each event field's values, the tracks.
"""
import json
import sys
from collections import Counter


def counts(document):
    """Every count of a survey, by a key that names where it stands."""
    total = Counter()
    for key, value in document["files"].items():
        if key in ("read", "not_read", "size_total"):
            total[("files", key)] += value
    for key, value in document["counts"].items():
        total[("counts", key)] += value
    for region in ("header", "params", "control"):
        for position in document[region]:
            for part in ("all", "used"):
                if part in position:
                    for value in position[part]["values"]:
                        total[(region, position["offset"], position["bits"], position["name"],
                               part, value["value"])] += value["count"]
    for value in document["directory_last_word"]["values"]:
        total[("directory", value["value"])] += value["count"]
    for events in document["events"]:
        total[("events", events["track"], events["event"])] += events["count"]
        for name, field in events["fields"].items():
            for value in field["values"]:
                total[("events", events["track"], events["event"], name,
                       value["value"])] += value["count"]
    for key, value in document["tracks"].items():
        total[("tracks", key)] += value
    return total


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "schema":
        import jsonschema
        with open(sys.argv[2]) as f:
            schema = json.load(f)
        with open(sys.argv[3]) as f:
            report = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        jsonschema.Draft202012Validator(schema).validate(report)
        rule = [f["rule"] for f in report["follows"]
                if f["region"] == "params" and f["offset"] == 36]
        print(f"files {report['files']['read']}, rule {rule[0]}")
        return 0
    if len(sys.argv) >= 4 and sys.argv[1] == "sum":
        documents = []
        for path in sys.argv[2:]:
            with open(path) as f:
                documents.append(json.load(f))
        whole = counts(documents[0])
        parts = Counter()
        for part in documents[1:]:
            parts.update(counts(part))
        if whole != parts or not whole:
            for key in sorted(set(whole) | set(parts), key=repr):
                if whole[key] != parts[key]:
                    print(f"{key}: {whole[key]} in the whole, {parts[key]} in the parts")
            return 1
        print("the parts add up")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


sys.exit(main())
