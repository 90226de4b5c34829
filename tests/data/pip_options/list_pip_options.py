"""Lists the options each pip command knows, one "command option" line each.

Run with the pip to list on the path, e.g. the oldest one the scripts may meet
(Debian 12's python3 -m venv brings pip 23.0.1):
    python3 -m pip download pip==23.0.1 --no-deps -d /tmp/pip
    PYTHONPATH=/tmp/pip/pip-23.0.1-py3-none-any.whl python3 list_pip_options.py > pip_23.0.1.txt
"""
import pip
from pip._internal.commands import commands_dict, create_command

print(f"# pip {pip.__version__}: the options of each command, its general options included")
for name in sorted(commands_dict):
    parser = create_command(name).parser
    options = {flag for option in parser._get_all_options() for flag in option._short_opts + option._long_opts}
    for flag in sorted(options):
        print(name, flag)
