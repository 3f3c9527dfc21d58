#!/usr/bin/env bash
# with-slurm.sh COMMAND...: runs COMMAND against a private single-node Slurm
# cluster (munged, slurmctld, slurmd) living in a fresh temporary directory
# with its own configuration and ports, and stops the cluster afterwards.
# When the cluster cannot start, says why on stderr and exits 77 (skipped).
set -u

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

for tool in munged mungekey slurmctld slurmd sinfo sbatch squeue scontrol; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (Debian packages slurm-wlm, munge)"
done

D=$(mktemp -d /tmp/nolva-slurm.XXXXXX)
mkdir -p "$D/etc" "$D/state" "$D/spool" "$D/log" "$D/run" "$D/munge"
chmod 0755 "$D" "$D/munge"   # munged refuses a socket directory others cannot enter
pids=()

stop_cluster() {
  if [ -n "${SLURM_CONF:-}" ]; then
    scontrol shutdown >/dev/null 2>&1 || true
  fi
  for _ in $(seq 50); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -S "$D/munge/munge.socket.2" ] && munged -s --socket="$D/munge/munge.socket.2" >/dev/null 2>&1
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$D"
}
trap stop_cluster EXIT

logs() {
  for f in "$D"/log/*; do echo "--- $f"; tail -n 5 "$f"; done 2>/dev/null
}

mungekey -c -k "$D/munge/munge.key" -b 1024 >/dev/null 2>&1 || skip "mungekey failed"
chmod 0600 "$D/munge/munge.key"
munged --key-file="$D/munge/munge.key" --socket="$D/munge/munge.socket.2" \
  --pid-file="$D/run/munged.pid" --log-file="$D/log/munged.log" --seed-file="$D/munge/seed" \
  >/dev/null 2>&1 || skip "munged did not start: $(tail -n 2 "$D/log/munged.log" 2>/dev/null)"

# Ports of our own, so that two clusters on this machine do not collide.
base=$(( 20000 + ($$ % 2000) * 2 ))
cpus=$(nproc)
cat >"$D/etc/slurm.conf" <<EOF
ClusterName=nolvatest
SlurmctldHost=localhost
SlurmctldPort=$base
SlurmdPort=$((base + 1))
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$D/munge/munge.socket.2
StateSaveLocation=$D/state
SlurmdSpoolDir=$D/spool/slurmd.%n
SlurmctldPidFile=$D/run/slurmctld.pid
SlurmdPidFile=$D/run/slurmd.pid
SlurmctldLogFile=$D/log/slurmctld.log
SlurmdLogFile=$D/log/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0,sched_interval=1,sched_min_interval=0
ReturnToService=2
MinJobAge=300
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$D/etc/slurm.conf"

slurmctld -D >/dev/null 2>&1 &
pids+=($!)
slurmd -D -N localhost >/dev/null 2>&1 &
pids+=($!)

up=0
for _ in $(seq 150); do
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || skip "a Slurm daemon stopped at start-up: $(logs | tr '\n' ' ')"
  done
  if [ "$(sinfo -h -o %t 2>/dev/null)" = idle ]; then up=1; break; fi
  sleep 0.1
done
[ "$up" = 1 ] || skip "the node did not become idle within 15 s: $(logs | tr '\n' ' ')"

"$@"
status=$?
exit $status
