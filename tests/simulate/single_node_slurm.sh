#!/usr/bin/env bash
# A throw-away Slurm of one node on this machine, every file of it in one
# scratch folder: munged with its own key and socket, slurmctld and slurmd
# on ports of their own, as root without systemd (Debian's slurm-wlm and
# munge).  Nothing outside the folder is read or written but the daemons'
# ports.
#
#   single_node_slurm.sh start FOLDER   # prints the slurm.conf to export as SLURM_CONF
#   single_node_slurm.sh stop FOLDER    # stops each daemon by its pid file
#
# FOLDER must be absolute, without spaces (slurm.conf cannot quote a path)
# and short (munged's socket path is limited to about 100 characters).
# `start` waits until the node is idle, at most 60 s; on a failure it stops
# what it started and prints the daemons' logs.
set -euo pipefail

action=${1:?usage: single_node_slurm.sh start|stop FOLDER}
folder=${2:?usage: single_node_slurm.sh start|stop FOLDER}
case $folder in
    /*) ;;
    *) echo "single_node_slurm: $folder is not an absolute path" >&2; exit 2 ;;
esac
case $folder in
    *[[:space:]]*) echo "single_node_slurm: $folder has a space (slurm.conf cannot hold it)" >&2; exit 2 ;;
esac
conf=$folder/slurm.conf

# The jobs still queued or running cancelled first (their steps' processes
# do not end with slurmd), then each daemon stopped by the pid in its pid
# file: TERM, then KILL after 10 s.
stop() {
    local name pid tries
    if [ -s "$folder/slurmctld.pid" ] && kill -0 "$(cat "$folder/slurmctld.pid")" 2>/dev/null; then
        export SLURM_CONF=$conf
        if [ -n "$(squeue -h -o %i 2>/dev/null || true)" ]; then
            scancel --user=root 2>/dev/null || true
            for ((tries = 0; tries < 100; ++tries)); do
                [ -z "$(squeue -h -t running,completing -o %i 2>/dev/null || true)" ] && break
                sleep 0.1
            done
        fi
    fi
    for name in slurmd slurmctld munged; do
        [ -s "$folder/$name.pid" ] || continue
        pid=$(cat "$folder/$name.pid")
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            for ((tries = 0; tries < 100; ++tries)); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "$folder/$name.pid"
    done
}

fail() {
    echo "single_node_slurm: $*" >&2
    local log
    for log in munged slurmctld slurmd; do
        [ -f "$folder/$log.log" ] || continue
        echo "--- $folder/$log.log (last lines)" >&2
        tail -n 20 "$folder/$log.log" >&2
    done
    stop
    exit 1
}

# Two ports nobody listens on, from the kernel (a socket bound to port 0).
free_ports() {
    python3 - <<'EOF'
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
EOF
}

case $action in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "single_node_slurm: unknown action $action (start or stop)" >&2
    exit 2
    ;;
esac

for command in munged slurmctld slurmd sinfo python3; do
    command -v "$command" >/dev/null 2>&1 || { echo "single_node_slurm: $command is not installed" >&2; exit 3; }
done
[ "$(id -u)" -eq 0 ] || { echo "single_node_slurm: must run as root (SlurmUser=root)" >&2; exit 3; }

mkdir -p "$folder"/{state,spool,munge}
chmod 700 "$folder/munge"
head -c 1024 /dev/urandom >"$folder/munge/munge.key"
chmod 600 "$folder/munge/munge.key"
socket=$folder/munge/socket
munged --force --key-file="$folder/munge/munge.key" --socket="$socket" \
    --pid-file="$folder/munged.pid" --log-file="$folder/munged.log" \
    --seed-file="$folder/munge/seed" || fail "munged did not start"

node=$(hostname)
cpus=$(nproc)
read -r controller_port node_port < <(free_ports)
cat >"$conf" <<EOF
ClusterName=torvex-test
SlurmctldHost=$node
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/slurmctld.log
SlurmdLogFile=$folder/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
MaxArraySize=1001
NodeName=$node CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF

export SLURM_CONF=$conf
slurmctld -f "$conf" || fail "slurmctld did not start"
slurmd -f "$conf" || fail "slurmd did not start"
for ((tries = 0; tries < 600; ++tries)); do
    state=$(sinfo -h -N -o '%t' 2>/dev/null | head -n 1 || true)
    [ "$state" = idle ] && { echo "$conf"; exit 0; }
    sleep 0.1
done
fail "the node is not idle after 60 s (sinfo says: ${state:-nothing})"
