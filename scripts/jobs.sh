# Sourced by the scripts that build or test. job_count MB [CAP] sets jobs to how many jobs of
# about MB megabytes each the cores and the memory free now allow (inside a container the
# cgroup's limit, when lower), no more than CAP, at least one; cores and free_mb to what it
# found.
job_count() { # MB [CAP]
    local job_mb=$1 cap=${2:-} free_kb limit cg_free_kb
    free_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    if [ -r /sys/fs/cgroup/memory.max ] && [ -r /sys/fs/cgroup/memory.current ]; then
        limit=$(cat /sys/fs/cgroup/memory.max)
        if [ "$limit" != max ]; then
            cg_free_kb=$(( (limit - $(cat /sys/fs/cgroup/memory.current)) / 1024 ))
            [ "$cg_free_kb" -lt "$free_kb" ] && free_kb=$cg_free_kb
        fi
    fi
    free_mb=$(( free_kb / 1024 ))
    cores=$(nproc)
    jobs=$(( free_mb / job_mb ))
    [ "$jobs" -gt "$cores" ] && jobs=$cores
    [[ "$cap" =~ ^[1-9][0-9]*$ ]] && [ "$jobs" -gt "$cap" ] && jobs=$cap
    [ "$jobs" -lt 1 ] && jobs=1
    return 0
}
