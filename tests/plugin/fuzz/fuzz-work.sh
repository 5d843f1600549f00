# Sourced by the fuzzing scripts: prepare_fuzz_work <work folder> <input folder>... makes a fresh
# <work>/corpus holding copies of the inputs (the committed folders stay as they are), an empty
# <work>/findings, and a home of the run's own for the processor's default recording folder.
prepare_fuzz_work() {
    local work=$1; shift
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/findings" "$work/home"
    local folder
    for folder in "$@"; do
        if [ -n "$(ls -A "$folder" 2>/dev/null)" ]; then
            cp "$folder"/* "$work/corpus/"
        fi
    done
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
}
