#!/usr/bin/env bash
# The README's commands as a newcomer runs them on a fresh Debian 13: a minimal
# system (debootstrap's minbase, with git and sudo as the README asks), a
# normal user with that release's defaults (umask 0002, no locale), a clone of
# this repository's HEAD. As that user: the test command (strict build, every
# test, the Orca check with Debian 13's Orca), the package command, then the
# package it made installed with apt and its programs started.
#
#   debian13.sh        (as root; dev.sh debian13 runs it)
#
# The fresh system is made once and kept in ~/.cache/qorv-debian13/minbase;
# each run works on a copy of it, so every run starts from the same untouched
# system. The packages the commands download are kept beside it.
# QORV_DEBIAN13_COLD=1 makes both again first.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

cache=${XDG_CACHE_HOME:-$HOME/.cache}/qorv-debian13
base=$cache/minbase
archives=$cache/apt-archives
mirror=${QORV_DEBIAN_MIRROR:-http://deb.debian.org/debian}
user=newcomer

if [ "${QORV_DEBIAN13_COLD:-0}" = 1 ]; then
    echo "debian13: making the fresh system and its package cache again"
    rm -rf "$base" "$archives"
fi

# The fresh system, made whole or not at all: the mark is written last.
if [ ! -f "$base/.qorv-whole" ]; then
    echo "debian13: making a fresh Debian 13 minbase system in $base (about a minute)"
    rm -rf "$base" "$base.part"
    mkdir -p "$cache"
    mmdebstrap --quiet --variant=minbase --include=git,sudo,ca-certificates trixie "$base.part" "$mirror" \
        >"$cache/mmdebstrap.log" 2>&1 || {
        echo "debian13: mmdebstrap failed; its log is $cache/mmdebstrap.log" >&2
        tail -n 20 "$cache/mmdebstrap.log" >&2
        exit 1
    }
    # A user as the README makes one: in the sudo group. sudo asks a real
    # user for a password; this one has none to type.
    chroot "$base.part" useradd --create-home --shell /bin/bash --groups sudo "$user"
    echo "$user ALL=(ALL) NOPASSWD: ALL" >"$base.part/etc/sudoers.d/$user"
    chmod 0440 "$base.part/etc/sudoers.d/$user"
    touch "$base.part/.qorv-whole"
    mv "$base.part" "$base"
fi
mkdir -p "$archives/partial"

work=$(mktemp -d "${TMPDIR:-/tmp}/qorv-debian13.XXXXXX")
root=$work/root
mounted=()
cleanup() {
    set +e
    # Whatever the run left behind in the system (Xvfb, a bus) goes with it.
    for proc in /proc/[0-9]*/root; do
        [ "$(readlink "$proc" 2>/dev/null)" = "$root" ] || continue
        pid=${proc#/proc/}
        kill -KILL "${pid%/root}" 2>/dev/null
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

echo "debian13: copying the fresh system"
cp -a "$base" "$root"
bind() {  # bind SOURCE TARGET-IN-ROOT
    mkdir -p "$root$2"
    mount --bind "$1" "$root$2"
    mounted+=("$root$2")
}
bind /proc /proc
bind /sys /sys
bind /dev /dev
bind /dev/pts /dev/pts
bind "$archives" /var/cache/apt/archives
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The repository as CI has it: what is committed, cloned by the user.
branch=$(git -C "$here" symbolic-ref --quiet --short HEAD || true)
git -C "$here" bundle create "$root/tmp/qorv-config.bundle" HEAD ${branch:+"$branch"} 2>/dev/null
chmod 0644 "$root/tmp/qorv-config.bundle"

# As the user, in a login shell's environment with no locale at all.
as_user() {
    chroot "$root" /usr/sbin/runuser -u "$user" -- env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
        SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin TERM=dumb CI="${CI:-}" bash -c "umask 0002; $1"
}

start=$SECONDS
as_user 'cd && git clone --quiet /tmp/qorv-config.bundle qorv-config && cd qorv-config && git log -1 --format="debian13: testing %h %s"'
echo "debian13: bash packaging/dev.sh test"
as_user 'cd ~/qorv-config && bash packaging/dev.sh test'
echo "debian13: bash packaging/dev.sh package"
as_user 'cd ~/qorv-config && bash packaging/dev.sh package'

echo "debian13: installing the package it made"
as_user 'cd ~/qorv-config && sudo apt-get install -y -q ./build/qorv-config_*~deb13_amd64.deb >/tmp/install.log 2>&1 || { tail -n 20 /tmp/install.log; exit 1; }'
# What the installed package gives a user: its folders readable by all, both
# programs starting without a word on standard error where no locale is set,
# qorvctl receiving the simulated router's configuration (its devices are in
# the file), and the window shown and painted (QORV_QUIT_WHEN_SHOWN says
# "shown" once it was exposed, then quits).
as_user '
    set -e
    fail() { echo "debian13: $*" >&2; exit 1; }
    mode=$(stat -c %a /usr/share/qorv-config)
    [ "$mode" = 755 ] || fail "/usr/share/qorv-config has mode $mode, not 755"
    qorvctl --version 2>/tmp/stderr
    [ ! -s /tmp/stderr ] || { cat /tmp/stderr >&2; fail "qorvctl --version wrote to standard error"; }
    QORV_SIMULATE=routes qorvctl receive /tmp/received.qorv 2>/tmp/stderr || { cat /tmp/stderr >&2; fail "qorvctl receive failed"; }
    qorvctl show /tmp/received.qorv >/tmp/shown
    grep -q "Drum Machine" /tmp/shown || { cat /tmp/shown >&2; fail "the received file lacks the router'"'"'s devices"; }
    status=0
    QT_QPA_PLATFORM=offscreen QORV_SIMULATE=routes QORV_QUIT_WHEN_SHOWN=0 timeout 30 qorv-config 2>/tmp/stderr || status=$?
    [ "$status" = 0 ] && grep -q "^shown " /tmp/stderr || { cat /tmp/stderr >&2; fail "qorv-config did not show its window (exit $status)"; }
    if grep -v -e "^shown " -e "propagateSizeHints" /tmp/stderr | grep -q .; then
        cat /tmp/stderr >&2; fail "qorv-config wrote to standard error"
    fi
    echo "debian13: installed $(dpkg-query -W -f="\${Package} \${Version}" qorv-config); qorvctl received, the window was shown"'
echo "debian13: passed in $((SECONDS - start)) s"
