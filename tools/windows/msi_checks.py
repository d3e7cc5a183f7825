#!/usr/bin/env python3
"""Checks of the Windows installer for tools/test-windows.sh.

  msi_checks.py package MSI VERSION PUBLISHER   the tables of a per-user package, with the rules
                                                of Microsoft's validation (ICE) that apply to it
  msi_checks.py shortcut LNK                    prints a shortcut's target and working folder

msitools has no ICE validation of its own, so the rules that matter for a per-user install are
checked here on the exported tables.
"""
import struct
import subprocess
import sys


def table(msi, name):
    """The rows of a table as dicts; msiinfo export gives names, types, key, then rows."""
    text = subprocess.run(["msiinfo", "export", msi, name], check=True, capture_output=True,
                          text=True).stdout
    lines = [line.rstrip("\r") for line in text.split("\n") if line]
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def check_package(msi, version, publisher):
    problems = []
    tables = subprocess.run(["msiinfo", "tables", msi], check=True, capture_output=True,
                            text=True).stdout.split()
    for needed in ("File", "Component", "Registry", "Shortcut", "Upgrade", "RemoveFile",
                   "LaunchCondition", "Property"):
        if needed not in tables:
            problems.append(f"no {needed} table")

    props = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    if props.get("ProductVersion") != version:
        problems.append(f"ProductVersion {props.get('ProductVersion')}, not {version}")
    if props.get("Manufacturer") != publisher:
        problems.append(f"Manufacturer {props.get('Manufacturer')}, not {publisher}")
    if "ALLUSERS" in props or "MSIINSTALLPERUSER" in props:
        problems.append("ALLUSERS or MSIINSTALLPERUSER set: not a plain per-user package")

    # The summary's word count: bit 3 says the package installs without elevation.
    suminfo = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True,
                             text=True).stdout
    word_count = next(int(line.split()[1]) for line in suminfo.splitlines()
                      if line.startswith("Source:"))
    if not word_count & 8:
        problems.append(f"word count {word_count}: the package asks for elevation")

    registry = {row["Registry"]: row for row in table(msi, "Registry")}
    for row in registry.values():
        if row["Root"] != "1":
            problems.append(f"registry row {row['Key']} outside HKCU (root {row['Root']})")
    # ICE38, ICE43, ICE57: a component in the user's profile is keyed by an HKCU value.
    for component in table(msi, "Component"):
        key = registry.get(component["KeyPath"])
        if not key or key["Root"] != "1" or not int(component["Attributes"]) & 4:
            problems.append(f"component {component['Component']} not keyed by an HKCU value")
    # ICE64: every folder of the user's profile that the package makes is removed on uninstall.
    removed = {row["DirProperty"] for row in table(msi, "RemoveFile") if not row["FileName"]}
    directories = {row["Directory"]: row["Directory_Parent"] for row in table(msi, "Directory")}
    for directory, parent in directories.items():
        if parent in ("LocalAppDataFolder", "AppDataFolder") or directories.get(parent) in (
                "LocalAppDataFolder", "AppDataFolder"):
            if directory not in removed:
                problems.append(f"folder {directory} is not removed on uninstall")
    # The uninstall deletes only what the package put there: no file names or patterns.
    for row in table(msi, "RemoveFile"):
        if row["FileName"]:
            problems.append(f"RemoveFile {row['FileKey']} deletes {row['FileName']}")
    # The major upgrade includes the package's own version (a rebuilt package replaces).
    upgrade = [row for row in table(msi, "Upgrade") if row["ActionProperty"] == "WIX_UPGRADE_DETECTED"]
    if len(upgrade) != 1 or upgrade[0]["VersionMax"] != version or not int(upgrade[0]["Attributes"]) & 512:
        problems.append(f"the upgrade row does not include version {version}: {upgrade}")

    for problem in problems:
        print(f"msi_checks: {msi}: {problem}", file=sys.stderr)
    return 1 if problems else 0


def shortcut(path):
    """The local base path of a shell link's LinkInfo, and its working folder ([MS-SHLLINK])."""
    data = open(path, "rb").read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if not flags & 0x2:  # HasLinkInfo
        sys.exit(f"msi_checks: {path} has no LinkInfo")
    info_size, _, _, _, base_offset = struct.unpack_from("<5I", data, at)
    target = data[at + base_offset:data.index(b"\0", at + base_offset)].decode("cp1252")
    at += info_size
    unicode = bool(flags & 0x80)

    def string():
        nonlocal at
        count = struct.unpack_from("<H", data, at)[0]
        size = count * 2 if unicode else count
        text = data[at + 2:at + 2 + size].decode("utf-16-le" if unicode else "cp1252")
        at += 2 + size
        return text.rstrip("\0")  # Wine counts the terminating NUL

    working = ""
    if flags & 0x4:  # HasName
        string()
    if flags & 0x8:  # HasRelativePath
        string()
    if flags & 0x10:  # HasWorkingDir
        working = string()
    print(target)
    print(working)
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "package":
        sys.exit(check_package(*sys.argv[2:]))
    if len(sys.argv) == 3 and sys.argv[1] == "shortcut":
        sys.exit(shortcut(sys.argv[2]))
    sys.exit(__doc__)
