/*
 * Slew mode.
 */
#include "slew.h"

#include "frametime.h"
#include "kconfig.h"
#include "vecmat.h"

#include <cstdint>

namespace vks
{

// Moves one chosen object directly from the controls. slew_init picks the object and takes it out
// of normal movement; the other calls do nothing unless slewing() still finds it in the pool and
// under slew control.
object *slew_obj;

namespace
{

// The slewing object when it is one of the pool's and in slew mode.
object *slewing()
{
	if (!slew_obj || slew_obj < Objects.data() || slew_obj >= Objects.data() + MAX_OBJECTS)
		return nullptr;
	return slew_obj->control_type == CT_SLEW ? slew_obj : nullptr;
}

// A thrust time times a speed, kept to 32 bits like every fix product.
fix thrust_velocity(fix thrust_time, int32_t speed)
{
	return static_cast<fix>(static_cast<int64_t>(thrust_time) * speed);
}

} // namespace

void slew_init(object &obj)
{
	slew_obj = &obj;
	obj.control_type = CT_SLEW;
	obj.movement_type = MT_NONE;
	obj.mtype.phys_info.velocity = {};
}

int slew_stop()
{
	object *const obj = slewing();
	if (!obj)
		return 0;
	obj->mtype.phys_info.velocity = {};
	return 1;
}

void slew_reset_orient()
{
	if (object *const obj = slewing())
		obj->orient = {{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
}

int slew_frame(int check_keys)
{
	object *const obj = slewing();
	if (!obj)
		return 0;
	vms_vector &velocity = obj->mtype.phys_info.velocity;
	vms_angvec rotang{};
	if (!check_keys)
	{
		// The controls are read only when check_keys is zero. Otherwise the rotation is zero and
		// the velocity of an earlier frame keeps moving the object until slew_stop clears it.
		rotang.p = static_cast<fixang>(Controls.pitch_time / 2);
		rotang.b = static_cast<fixang>(Controls.bank_time / 2);
		rotang.h = static_cast<fixang>(Controls.heading_time / 2);
		velocity.x = thrust_velocity(Controls.sideways_thrust_time, 700);
		velocity.y = thrust_velocity(Controls.vertical_thrust_time, 700);
		velocity.z = thrust_velocity(Controls.forward_thrust_time, 1000);
	}
	bool moved = rotang.p || rotang.b || rotang.h || velocity.x || velocity.y || velocity.z;
	// Turning comes before moving, so the step below follows the new orientation.
	obj->orient = vm_matrix_x_matrix(obj->orient, vm_angles_2_matrix(rotang));
	vms_vector step = velocity;
	vm_vec_scale(step, FrameTime);
	vms_vector movement;
	// The velocity is in the object's own axes; the transposed matrix turns the step into world
	// axes.
	vm_vec_rotate(movement, step, vm_transposed_matrix(obj->orient));
	vm_vec_add2(obj->pos, movement);
	moved = moved || movement.x || movement.y || movement.z;
	// The object's segment is looked up again only after a turn, a velocity or a movement.
	if (moved)
		update_object_seg(vmobjptridx(static_cast<objnum_t>(obj - Objects.data())));
	return moved;
}

} // namespace vks
