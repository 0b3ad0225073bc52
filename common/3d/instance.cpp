/*
 * The instance stack: entering and leaving the frame of a model part.
 */
#include "3d.h"

namespace vkc
{

// Entering a model part saves the view matrix and position here, then re-expresses both in the
// part's frame; leaving pops them, so each successful start needs exactly one finish.
std::array<instance_context, MAX_INSTANCE_DEPTH> instance_stack;
unsigned instance_depth;

bool g3_start_instance_matrix(const vms_vector &pos, const vms_matrix *orient)
{
	if (instance_depth >= MAX_INSTANCE_DEPTH)
		return false;
	instance_stack[instance_depth++] = {View_matrix, View_position};
	vms_vector t;
	vm_vec_sub(t, View_position, pos);
	if (orient)
	{
		vm_vec_rotate(View_position, t, *orient);
		// The product is written to View_matrix itself, so its old value is copied first to serve
		// as an operand.
		const vms_matrix old = View_matrix;
		_vm_matrix_x_matrix(View_matrix, vm_transposed_matrix(*orient), old);
	}
	else
		View_position = t;
	return true;
}

bool g3_start_instance_angles(const vms_vector &pos, const vms_angvec *angles)
{
	if (!angles)
		return g3_start_instance_matrix(pos, nullptr);
	const vms_matrix m = vm_angles_2_matrix(*angles);
	return g3_start_instance_matrix(pos, &m);
}

bool g3_done_instance()
{
	if (instance_depth == 0)
		return false;
	const instance_context &c = instance_stack[--instance_depth];
	View_matrix = c.m;
	View_position = c.p;
	return true;
}

} // namespace vkc
