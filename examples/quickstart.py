"""A first look at ZentrixLib: build a Bell circuit, run it, print what came out."""
import ZentrixLib

print("ZentrixLib", ZentrixLib.__version__)

circuit = ZentrixLib.QuantumCircuit(2, 2)
circuit.h(0)
circuit.cx(0, 1)
circuit.measure([0, 1], [0, 1])

backend = ZentrixLib.ZentrixProvider().get_backend("cedar_zentrix")
job = backend.run(circuit, shots=1000)
print(job)
print("counts:", job.result().get_counts())

# Asynchronous runs return at once; wait for the job, then read its result.
state_circuit = ZentrixLib.QuantumCircuit(3, 3)
state_circuit.h(0)
state_circuit.cx(0, 1)
state_circuit.cx(1, 2)
job = backend.run(state_circuit, mode="async")
job.wait_for_final_state()
print("GHZ probabilities:", [round(p, 3) for p in job.result().get_probabilities()])
