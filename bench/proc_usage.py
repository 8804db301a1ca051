#!/usr/bin/env python3
"""Prints the CPU ticks (user + system) and context switches (voluntary + not) of every
thread of a process: `proc_usage.py PID` -> "TICKS SWITCHES"."""
import os
import sys

pid = sys.argv[1]
ticks = switches = 0
for tid in os.listdir(f'/proc/{pid}/task'):
    try:
        stat = open(f'/proc/{pid}/task/{tid}/stat').read()
        fields = stat[stat.rindex(')') + 2:].split()
        ticks += int(fields[11]) + int(fields[12])
        for line in open(f'/proc/{pid}/task/{tid}/status'):
            if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                switches += int(line.split()[1])
    except FileNotFoundError:
        pass
print(ticks, switches)
